-- The demo game's entry: the framework runs this file and then calls Main().

local Settings = require("demo.Settings")
local Login = require("demo.Login")
local Autoplay = require("demo.Autoplay")

function Main()
    Orvex.Util.Log("Main: the scripts have started")
    -- The demo's theme (assets/AssetResources/Sound/Theme.wav); `make run RUN_ARGS="--audio-out
    -- demo.wav"` writes what the client plays to a file.
    Orvex.LuaHelper.GetSoundManager():PlayMusic("Theme")
    Login.Show(function()
        -- The launch screen goes once the first screen of ours is there to replace it.
        Orvex.LuaHelper.GetGameManager():DestroyLaunch()
        local shots = Settings.Get("demo_autoplay", "")
        if shots ~= "" then Autoplay.Start(shots) end
    end)
end
