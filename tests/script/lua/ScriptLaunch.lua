-- The callback constructors the launch layer's classes take, as scripts build them.

test("SystemCallbackConstructorsWrapScriptFunctions", function()
  check.eq(System.Comparison_int(function(a, b) return a - b end):Invoke(7, 3), 4, "Comparison_int")
  check.eq(System.Func_int_int(function(a) return a * 2 end):Invoke(21), 42, "Func_int_int")
  local n = 0
  System.Action_int(function(a) n = a end):Invoke(5)
  check.eq(n, 5, "Action_int")
  check.eq(System.Predicate_int(function(a) return a > 1 end):Invoke(2), true, "Predicate_int")
  check.eq(System.Func_bool(function() return false end):Invoke(), false, "Func_bool")
  System.Action_bool(function(b) n = b and 9 or 1 end):Invoke(true)
  check.eq(n, 9, "Action_bool")
  local s
  System.Action_string(function(t) s = t end):Invoke("abc")
  check.eq(#s, 3, "Action_string")
  System.Action_NotiData(function(d) s = d.evParam end):Invoke(NotiData.New("n", 12))
  check.eq(s, 12, "Action_NotiData")
  check.fails(function() System.Func_bool(function() return 1 end):Invoke() end, "callback")
  local d = NotiData.New("n", "v")
  d.evName = "m"
  check.eq(d.evName .. d.evParam, "mv", "NotiData's fields")
end)
