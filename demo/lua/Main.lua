-- The demo game's entry: the framework runs this file and then calls Main().

local Login = require("demo.Login")
local Preload = require("demo.Preload")

function Main()
    Orvex.Util.Log("Main: the scripts have started")
    -- The demo's theme (assets/AssetResources/Sound/Theme.wav); `make run RUN_ARGS="--audio-out
    -- demo.wav"` writes what the client plays to a file.
    Orvex.LuaHelper.GetSoundManager():PlayMusic("Theme")
    -- The launch screen stays up, showing the preload's progress, until the login replaces it.
    Preload.Start(function()
        Login.Show(function() Orvex.LuaHelper.GetGameManager():DestroyLaunch() end)
    end)
end
