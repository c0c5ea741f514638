-- What the scripts see of the framework: modules, classes, members and the error texts.

test("ModulesHoldTheirClasses", function()
  for _, name in ipairs({
    "Manager", "Base", "Engine.Object", "Engine.Component", "Engine.Transform",
    "Engine.Behaviour", "Engine.SceneObject", "Engine.Application", "Engine.Time",
    "Engine.Screen", "Engine.Input", "Engine.KeyCode", "Engine.Vector2", "Engine.Vector3",
    "Engine.Quaternion", "Engine.Color", "Orvex.Util", "Orvex.AppConst", "Orvex.LuaHelper",
    "Orvex.GameManager", "Orvex.LuaManager", "Orvex.TimerManager", "Orvex.ConfigManager",
    "Orvex.LuaBehaviour", "System.Action",
  }) do
    check.eq(type(check.global(name)), "table", name)
  end
end)

test("ErrorTextsNameTheMemberAndTheClass", function()
  for _, case in ipairs({
    { "Orvex.AppConst.New(1)", "Orvex.AppConst.New: expected at most 0 arguments, got 1" },
    { "host:DoFile(1, 2)", "Orvex.LuaManager.DoFile: expected at most 2 arguments, got 3" },
    { "host.DoFile(newproxy(false), 'x')", "Orvex.LuaManager.DoFile: argument 1: expected Orvex.LuaManager, got userdata" },
    { "Orvex.LuaManager.LuaGC(go)", "Orvex.LuaManager.LuaGC: argument 1: expected Orvex.LuaManager, got Engine.SceneObject" },
    { "Engine.SceneObject.Find({})", "Engine.SceneObject.Find: argument 1: expected string, got table" },
    { "Orvex.UIUtil.SetText(nil, {})", "Orvex.UIUtil.SetText: argument 2: expected string, got table" },
    { "Orvex.UIUtil.SetText(go, 'x')", "Orvex.UIUtil.SetText: argument 1: expected UILabel, got Engine.SceneObject" },
    -- Native exceptions arrive with their message.
    { "Orvex.ConfigManager.LoadConfig('a/b')", "LoadConfig: invalid configuration name a/b" },
    { "Orvex.LuaHelper.OnJsonCallFunc(nil, print)",
      "LuaHelper.OnJsonCallFunc: data must be a string, not nil" },
  }) do
    check.fails(case[1], case[2])
  end
end)

test("GetTypeFindsClassesRegisteredOnFirstUseBeforeAnyScriptNamedThem", function()
  for _, name in ipairs({ "BoxCollider", "SkinWeights", "RenderTexture" }) do
    check.eq(rawget(Engine, name), nil, name .. " before")
    local t = Orvex.LuaHelper.GetType("Engine." .. name)
    check.ok(t ~= nil and t == rawget(Engine, name), name)
  end
end)

test("ManagersAreSeenAsTheirClassWithTheWholeBaseChain", function()
  check.ok(Orvex.LuaHelper.GetConfigManager() == Orvex.LuaHelper.GetConfigManager(),
    "the same config manager")
  Orvex.LuaHelper.GetConfigManager():InitStart()
  check.eq(Orvex.LuaHelper.GetNetManager(), nil, "no network manager")
  check.ok(host:IsActiveAndEnabled() and host:GetSceneObject():Name() == "GameManager", "host")
  check.ok(string.find(tostring(host), "Orvex.LuaManager", 1, true), tostring(host))
  check.ok(Orvex.LuaHelper.GetType("Orvex.LuaManager") == Orvex.LuaManager, "GetType")
  check.eq(Orvex.LuaHelper.GetType("string"), nil, "GetType('string')")
  check.eq(Orvex.LuaHelper.GetType("Nope"), nil, "GetType('Nope')")
  local r = host:CallFunction("math.max", { 4, 9, 2, 50 })
  check.eq(r[1], 9, "CallFunction")
end)
