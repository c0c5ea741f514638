-- The modules the script host opens, as scripts use them.

test("CjsonSafeReturnsErrorsWhereCjsonRaisesThem", function()
  local v, err = require("cjson.safe").decode("{bad")
  check.ok(v == nil and type(err) == "string", "cjson.safe answers nil and the error")
  check.ok(not pcall(require("cjson").decode, "{bad"), "cjson raises")
  check.eq(require("cjson.safe").decode("[1,2]")[2], 2, "a good text")
end)
