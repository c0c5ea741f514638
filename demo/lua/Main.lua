-- The demo game's entry: the framework runs this file and then calls Main().

local function log(text)
    if Orvex and Orvex.Util and Orvex.Util.Log then
        Orvex.Util.Log(text)
    else
        print(text)
    end
end

function Main()
    log("Main: the scripts have started")
    -- The launch screen has done its job once the scripts run.
    local helper = Orvex and Orvex.LuaHelper
    local game = helper and helper.GetGameManager and helper.GetGameManager()
    if game then
        game:DestroyLaunch()
    else
        log("Main: no game manager is reachable; the launch screen stays")
    end
end
