-- Orvex.ByteBuffer as the scripts use it: what a script writes it reads back, and misuse.
local ByteBuffer = Orvex.ByteBuffer

test("WhatAScriptWritesItReadsBack", function()
  local w = ByteBuffer.New()
  w:WriteByte(250) w:WriteInt(-2) w:WriteShort(65535) w:WriteLong(-3000000000)
  w:WriteFloat(1.5) w:WriteDouble(-0.25) w:WriteBytes("a\0b") w:WriteString("tail")
  w:WriteBuffer("xy")
  w:Flush()
  local bytes = w:ToBytes()
  local r = ByteBuffer.New(bytes)
  local got = { r:ReadByte(), r:ReadInt(), r:ReadShort(), r:ReadLong(), r:ReadFloat(),
    r:ReadDouble(), r:ReadInt(), r:ReadByte(), r:ReadByte(), r:ReadByte(), r:ReadShort() }
  local rest = r:ReadString()
  local empty = r:ReadBuffer()
  r:Close()
  check.eq(#bytes, 1 + 4 + 2 + 8 + 4 + 8 + 4 + 3 + 4 + 2 + 2 + 4, "#bytes")
  check.eq(table.concat(got, " "), "250 -2 65535 -3000000000 1.5 -0.25 3 97 0 98 4", "read back")
  -- Reads of strings take the whole rest, prefixes included.
  check.eq(rest, "tail\2\0\0\0xy", "the rest")
  check.eq(empty, "", "an empty buffer")
  -- The byte order: integers little-endian, floats big-endian; zero bytes survive.
  local b = ByteBuffer.New()
  b:WriteInt(1)
  b:WriteFloat(1)
  check.eq((b:ToBytes():gsub(".", function(c) return c:byte() .. " " end)), "1 0 0 0 63 128 0 0 ",
    "byte order")
  check.eq(ByteBuffer.New("\1\0\2"):ReadBytes(), "\1\0\2", "zero bytes")
end)

test("MisuseIsAScriptError", function()
  for _, case in ipairs({
    { "Orvex.ByteBuffer.New(5)", "Orvex.ByteBuffer.New: argument 1: expected string or nil, got number" },
    { "Orvex.ByteBuffer.New():WriteShort(65536)",
      "Orvex.ByteBuffer.WriteShort: argument 2: expected integer, got number" },
    { "Orvex.ByteBuffer.New():WriteBytes(1)",
      "Orvex.ByteBuffer.WriteBytes: argument 2: expected string, got number" },
    { "Orvex.ByteBuffer.New():ReadByte()", "" },
    { "Orvex.ByteBuffer.New('x'):WriteByte(1)", "" },
    { "Orvex.ByteBuffer.New('abc'):ReadInt()", "" },
    { "local b = Orvex.ByteBuffer.New() b:Close() b:WriteByte(1)", "" },
    { "Orvex.ByteBuffer.New():WriteString(string.rep('x', 65536))", "" },
  }) do
    check.fails(case[1], case[2])
  end
  -- A refused long string writes nothing.
  local b = ByteBuffer.New()
  pcall(b.WriteString, b, string.rep("x", 65536))
  check.eq(#b:ToBytes(), 0, "bytes after a refused string")
end)
