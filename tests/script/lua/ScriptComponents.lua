-- Scripts reach components by type name and by class table; bad names and tables are errors.

test("BadNamesAndTablesAreScriptErrors", function()
  check.fails(function() go:GetComponent({}) end,
    "GetComponent: the table is not a registered class")
  check.fails(function() go:AddComponent("TimerManager") end,
    'AddComponent: "TimerManager" is not a "Module.Type" name')
  check.fails(function() go:AddComponent("Orvex.Nothing") end, "has no component type")
end)
