-- Orvex.GResources as the scripts call it: the error texts of calls it refuses.

test("ErrorTexts", function()
  for _, case in ipairs({
    { "Orvex.GResources.LoadAssetAsync(1, 2)",
      "Orvex.GResources.LoadAssetAsync: argument 2: expected function, got number" },
    { "Orvex.GResources.LoadAssetAsync('a', {})",
      "Orvex.GResources.LoadAssetAsync: argument 2: expected function, got table" },
    { "Orvex.GResources.RecycleAsset('a')",
      "Orvex.GResources.RecycleAsset: argument 2: expected Engine.SceneObject, got no value" },
    { "Orvex.GResources.SetReleaseWaitTime({ 'a', 3 }, 1)",
      "SetReleaseWaitTime: paths[2] is not a string" },
    { "Orvex.GResources.initalized = false", "read-only" },
    { "Orvex.AssetLoadCallbck(1)", "Orvex.AssetLoadCallbck" },
  }) do
    check.fails(case[1], case[2])
  end
end)
