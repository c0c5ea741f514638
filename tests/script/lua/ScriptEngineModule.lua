-- The engine module's classes and values as scripts see them, and the classes registered on
-- first use.

test("TheEngineModuleHoldsItsClassesAndTheirValues", function()
  for _, name in ipairs({
    "Engine.TrackedReference", "Engine.AsyncOperation", "Engine.CameraClearFlags",
    "Engine.LightType", "Engine.QueueMode", "Engine.PlayMode", "Engine.RenderSettings",
    "Engine.Texture2D", "Engine.Collider", "Engine.BehaviourComponent",
    "System.Action_AsyncOperation",
  }) do
    check.eq(type(check.global(name)), "table", name)
  end
  check.eq(Engine.Space.World .. "," .. Engine.Space.Self, "0,1", "Engine.Space")
  -- The wrap modes are the tweeners' styles.
  check.ok(Engine.WrapMode.Once == TweenerBase.Once and Engine.WrapMode.Loop == TweenerBase.Loop
    and Engine.WrapMode.PingPong == TweenerBase.PingPong, "wrap modes")
  check.ok(Engine.WrapMode.Loop ~= Engine.WrapMode.PingPong, "Loop ~= PingPong")
  -- The manager is a behaviour component, which is a behaviour: both sets of members reach it,
  -- and both classes find it.
  check.eq(tostring(host:Enabled()) .. "," .. tostring(host:IsInvoking("x")), "true,false",
    "the manager's members")
  -- The configuration and script managers, not the transform.
  check.eq(#go:GetComponents(Engine.BehaviourComponent) .. "," ..
    #go:GetComponents("Engine.Behaviour") .. "," .. #go:GetComponents(Engine.Component),
    "2,2,3", "components by class")
  check.eq(tostring(Engine.Action(function() end)):match("Engine%.Action") or "no",
    "Engine.Action", "an action's name")
end)

test("LazyClassesAreDefinedWhenAScriptFirstNamesThem", function()
  for _, name in ipairs({ "BoxCollider", "SkinWeights", "RenderTexture" }) do
    check.eq(rawget(Engine, name), nil, name .. " is registered before its first use")
    check.eq(type(Engine[name]), "table", name)
    check.ok(rawget(Engine, name) ~= nil, name .. " stays registered")
  end
  -- Names that were never registered still read as nil, and other modules are untouched.
  check.ok(Engine.NoSuchClass == nil and Orvex.NoSuchClass == nil, "unregistered names")
  check.eq(tostring(getmetatable(Orvex)), "nil", "Orvex's metatable")
end)
