-- Orvex.GResources as the scripts call it: the error texts of calls it refuses.

test("ErrorTexts", function()
  for _, case in ipairs({
    { "Orvex.GResources.LoadAssetAsync(1, 2)",
      "invalid arguments to method: Orvex.GResources.LoadAssetAsync" },
    { "Orvex.GResources.LoadAssetAsync('a', {})",
      "invalid arguments to method: Orvex.GResources.LoadAssetAsync" },
    { "Orvex.GResources.RecycleAsset('a')",
      "invalid arguments to method: Orvex.GResources.RecycleAsset" },
    { "Orvex.GResources.SetReleaseWaitTime({ 'a', 3 }, 1)",
      "SetReleaseWaitTime: paths[2] is not a string" },
    { "Orvex.GResources.initalized = false", "read-only" },
    { "Orvex.AssetLoadCallbck(1)", "Orvex.AssetLoadCallbck" },
  }) do
    check.fails(case[1], case[2])
  end
end)
