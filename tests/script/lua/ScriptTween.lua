-- The tweening module as the scripts see it: tweens of any value through getters and setters,
-- the transform shortcuts and sequences. Frames are a quarter of a second.
local T, V = Tweening, Engine.Vector3

local function target()
  return Engine.SceneObject.Create("target"):GetTransform()
end

test("ValuesThroughGettersAndSettersOfEachKind", function()
  local f, i, s, v = 0, 10, "", V.New(0, 0, 0)
  T.Tweens.To(function() return f end, function(x) f = x end, 8, 1):SetEase(T.Ease.Linear)
  T.Tweens.To(T.IntGetter(function() return i end), T.IntSetter(function(x) i = x end), 0, 1)
    :SetEase(T.Ease.Linear)
  T.Tweens.To(T.StringGetter(function() return s end), T.StringSetter(function(x) s = x end),
    "abcd", 1):SetEase(T.Ease.Linear)
  T.Tweens.To(T.Vector3Getter(function() return v end), T.Vector3Setter(function(x) v = x end),
    V.New(4, 0, 0), 1):SetEase(T.Ease.Linear)
  frames(2)
  check.eq(f, 4, "the number half way")
  check.eq(i, 5, "the integer half way")
  check.eq(s, "ab", "the text half way")
  check.eq(v.x, 2, "the vector half way")
  frames(2)
  check.eq(f, 8, "the number at the end")
  check.eq(s, "abcd", "the text at the end")
end)

test("ShortcutsChainSettingsAndCallBackOnTheMainThreadFrame", function()
  local t, log = target(), {}
  T.Tweens.LocalMove(t, V.New(4, 0, 0), 1)
    :SetEase(T.Ease.Linear):SetDelay(0.5)
    :SetLoops(2, T.LoopType.Yoyo)
    :OnStepComplete(function() log[#log + 1] = "step" end)
    :OnComplete(function() log[#log + 1] = "done" end)
  check.eq(T.Tweens.PlayingCount(t), 1, "playing")
  frames(4) -- 0.5 s delay, then half way
  check.near(t:LocalPosition().x, 2, 1e-5, "half way")
  frames(6)
  check.near(t:LocalPosition().x, 0, 1e-5, "back")
  check.eq(table.concat(log, ","), "step,step,done", "callbacks")
  check.ok(not T.Tweens.IsTweening(t), "no longer tweening")
end)

test("SequencesAndPathsFromScripts", function()
  local t, order = target(), ""
  local seq = T.Tweens.Sequence()
  seq:Append(T.Tweens.LocalMove(t, V.New(2, 0, 0), 0.5):SetEase(T.Ease.Linear))
    :AppendCallback(function() order = order .. "a" end)
    :AppendInterval(0.5)
    :Append(T.Tweens.LocalPath(t, { V.New(2, 2, 0), V.New(0, 2, 0) }, 1))
  seq:OnComplete(function() order = order .. "b" end)
  check.eq(seq:Duration(), 2, "duration")
  frames(2)
  check.near(t:LocalPosition().x, 2, 1e-5, "after the move")
  check.eq(order, "a", "the callback")
  local function at(x, y, what)
    local p = t:LocalPosition()
    check.near(p.x, x, 1e-4, what .. " x")
    check.near(p.y, y, 1e-4, what .. " y")
    check.near(p.z, 0, 1e-4, what .. " z")
  end
  frames(4)
  at(2, 2, "the path's first point")
  frames(2)
  at(0, 2, "the path's end")
  check.eq(order, "ab", "the completion")
  check.fails(function() T.Tweens.LocalPath(t, { 1, 2 }, 1) end, "path points must be Vector3")
end)
