-- The demo game's entry: the framework runs this file and then calls Main().

function Main()
    Orvex.Util.Log("Main: the scripts have started")
    -- The demo's theme (assets/AssetResources/Sound/Theme.wav); `make run RUN_ARGS="--audio-out
    -- demo.wav"` writes what the client plays to a file.
    Orvex.LuaHelper.GetSoundManager():PlayMusic("Theme")
    -- The launch screen has done its job once the scripts run.
    Orvex.LuaHelper.GetGameManager():DestroyLaunch()
end
