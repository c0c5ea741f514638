-- How script calls reach the framework: Lua's own argument conversions where no form of a
-- function takes the arguments as they are.

-- tostring of what `code` gives, or the error it raises.
local function outcome(code)
  local ok, result = pcall(assert(loadstring("return tostring(" .. code .. ")")))
  return tostring(result)
end

test("ArgumentsConvertAsLuaConvertsThemWhenNoFormTakesThemAsTheyAre", function()
  for _, case in ipairs({
    -- A number for a text parameter.
    { "Orvex.Util.Uid(5)", "5" },
    { "Orvex.Util.SubByte(12345, 3)", "123" },
    { "Orvex.Util.IndexOf(1234, 3)", "2" },
    -- A numeric text for a number parameter.
    { "Orvex.Util.RandomInt('3', '3')", "3" },
    { "Orvex.Util.SubByte('abcdef', '2')", "ab" },
    -- nil for a text parameter is the null text.
    { "Orvex.Util.SubByte(nil, 3)", "" },
    { "Orvex.Util.Uid(nil)", "" },
    -- What Lua would not convert.
    { "Orvex.Util.Uid(true)", "Orvex.Util.Uid: argument 1: expected string, got boolean" },
    { "Orvex.Util.SubByte({}, 3)", "Orvex.Util.SubByte: argument 1: expected string, got table" },
    { "Orvex.Util.RandomInt('three', 3)", "Orvex.Util.RandomInt: argument 1: expected integer, got string" },
    { "Orvex.Util.RandomInt(nil, 3)", "Orvex.Util.RandomInt: argument 1: expected integer, got nil" },
    -- Overload choices that resolve without conversions are kept: a text still picks the
    -- reading form of New, nil the writing one.
    { "#Orvex.ByteBuffer.New('\\1\\2'):ToBytes()", "2" },
    { "(function() local b = Orvex.ByteBuffer.New(nil) b:WriteInt(7) return #b:ToBytes() end)()",
      "4" },
  }) do
    check.eq(outcome(case[1]), case[2], case[1])
  end
end)
