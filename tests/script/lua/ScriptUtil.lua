-- Orvex.Util as the scripts see it: conversions, text, the byte readers, and the members that
-- must stay out of reach.
local Util = Orvex.Util

test("ConversionsAndTextFunctionsAnswerScripts", function()
  for _, case in ipairs({
    { "Int(2.5)", Util.Int(2.5), 2 },
    { "Int(3.5)", Util.Int(3.5), 4 },
    { "Int(-2.5)", Util.Int(-2.5), -2 },
    { "Int('42')", Util.Int("42"), 42 },
    { "Int(' 2.5e1 ')", Util.Int(" 2.5e1 "), 25 },
    { "Int(true)", Util.Int(true), 1 },
    { "Int(nil)", Util.Int(nil), 0 },
    { "Long('-9000000000')", Util.Long("-9000000000"), -9000000000 },
    { "Float('7')", Util.Float("7"), 7 },
    { "BitHanding(-1)", Util.BitHanding(-1), -1 },
    { "getIntegerSomeBit(5, 2)", Util.getIntegerSomeBit(5, 2), 1 },
    { "getIntegerSomeBit(5, 1)", Util.getIntegerSomeBit(5, 1), 0 },
    { "getIntegerSomeBit(2, 33)", Util.getIntegerSomeBit(2, 33), 1 },
    { "RandomInt(3, 3)", Util.RandomInt(3, 3), 3 },
    { "IndexOf('h\\195\\169llo', 'llo')", Util.IndexOf("h\195\169llo", "llo"), 2 },
    { "IndexOf('hello', 'x')", Util.IndexOf("hello", "x"), -1 },
    { "ReadUInt32", Util.ReadUInt32("\1\2\0\0\9", 0), 513 },
    { "ReadUInt16", Util.ReadUInt16("\0\1\2", 1), 513 },
  }) do
    check.eq(case[2], case[3], case[1])
  end
  -- The double form of the 32-bit float is rounded, and the result is a float again.
  check.near(Util.Float(2.345), 2.35, 1e-6, "Float(2.345)")
  for _, case in ipairs({
    { "Uid('srv_12_345')", Util.Uid("srv" .. "_" .. "12" .. "_" .. "345"), "345" },
    { "Uid('345')", Util.Uid("345"), "345" },
    { "SubByte('ab', 1)", Util.SubByte("ab", 1), "a" },
    { "SubByte of three characters, 5",
      Util.SubByte("\228\189\160\229\165\189\229\144\151", 5), "\228\189\160\229\165\189" },
    { "GetHash('')", Util.GetHash(""), "d41d8cd98f00b204e9800998ecf8427e" },
    { "md5('abc')", Util.md5("abc"), "900150983cd24fb0d6963f7d28e17f72" },
    { "GetPlatformName()", Util.GetPlatformName(), "android" },
  }) do
    check.eq(case[2], case[3], case[1])
  end
  check.ok(Util.GetTime() > 1.5e12, "GetTime() " .. tostring(Util.GetTime()))
  check.ok(Util.CheckEnvironment(), "CheckEnvironment()")
end)

test("RandomIsTheFloatFormAndRandomSetIsAnArray", function()
  -- Integer arguments still reach the float form: the results are not all whole.
  local fractions, low, high = 0, 10, 0
  for _ = 1, 200 do
    local v = Util.Random(1, 6)
    if v ~= math.floor(v) then fractions = fractions + 1 end
    low = math.min(low, v)
    high = math.max(high, v)
  end
  check.ok(fractions > 150, "fractions " .. fractions)
  check.ok(low >= 1, "low " .. low)
  check.ok(high <= 6, "high " .. high)
  local set = Util.GetRandomSet(5, 1, 3)
  check.eq(#set, 5, "#set")
  for _, v in ipairs(set) do check.ok(v == 1 or v == 2, "member " .. tostring(v)) end
end)

test("BadArgumentsAndFailedConversionsRaiseScriptErrors", function()
  for _, case in ipairs({
    { "Orvex.Util.Int('abc')", "Int: " },
    { "Orvex.Util.Int({})", "Int: a table is not a number" },
    { "Orvex.Util.Long(print)", "Long: a function is not a number" },
    { "Orvex.Util.Int(1e12)", "outside the range" },
    { "Orvex.Util.Float('x')", "Float: " },
    { "Orvex.Util.Int()", "Orvex.Util.Int: argument 1: expected any value, got no value" },
    { "Orvex.Util.Uid(go)", "Orvex.Util.Uid: argument 1: expected string, got Engine.SceneObject" },
    { "Orvex.Util.SetActive(go)", "Orvex.Util.SetActive: argument 2: expected boolean, got no value" },
    { "Orvex.Util.Child(nil, 'a')", "Child: the scene object is nil" },
    { "Orvex.Util.Peer(go, 'a')", "Peer" },
    { "Orvex.Util.ReadUInt32('\\1\\2', 0)", "ReadUInt32" },
    { "Orvex.Util.RandomInt(4, 3)", "RandomInt" },
    { "Orvex.Util.DataPath = 'x'", "read-only" },
    { "Orvex.Util.SetInt('k', 1)", "SetInt: the settings store is not open" },
  }) do
    check.fails(case[1], case[2])
  end
  -- Members that exist natively but are not for scripts.
  for _, name in ipairs({ "CheckRuntimeFile", "Add", "SetComponentTypes", "CheckCipherKey" }) do
    check.eq(Util[name], nil, name)
  end
end)
