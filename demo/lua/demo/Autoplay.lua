-- Plays the demo by itself and saves a screenshot of each screen into a directory under the
-- data directory that the setting demo_autoplay names (`make screenshots`). The steps press what
-- a player would press, through the same functions the buttons call, and wait on game time only,
-- so a run with --fast gives the same pictures every time.

local Login = require("demo.Login")
local Main = require("demo.MainScreen")

local Autoplay = {}

local function shot(dir, name)
    coroutine.waitforendofframe()
    Orvex.Util.CaptureScreen(dir .. "/" .. name .. ".png")
    Orvex.Util.Log("Autoplay: " .. name .. ".png")
    coroutine.step()
end

function Autoplay.Start(dir)
    coroutine.start(function()
        coroutine.wait(0.5)
        Login.SetName("ann")
        shot(dir, "login")
        Login.Submit()
        coroutine.wait(0.5)
        shot(dir, "login-answer")
        -- Online, the login screen moves on by itself; offline, the player takes the offer.
        if Login.State() == "offline" then Login.PlayOffline() end
        coroutine.wait(1.5)
        shot(dir, "bag")
        local scroll = Orvex.UIUtil.GetComponent(Orvex.UIUtil.GetUIRoot(), "UI.ScrollView",
            "MainPanel/bagPanel/body/scroll")
        scroll:MoveRelative(Engine.Vector3.New(0, 1400, 0))
        coroutine.wait(0.5)
        shot(dir, "bag-scrolled")
        Main.Open("arenaPanel")
        coroutine.wait(0.6)
        for _, damage in ipairs({ 21, 17, 25, 19, 22, 12, 27 }) do
            Main.HitSlime(damage)
            coroutine.wait(0.1)
        end
        coroutine.wait(0.05)
        shot(dir, "arena")
        Main.Open("settingsPanel")
        coroutine.wait(0.6)
        Main.SetToggle("music", false)
        coroutine.wait(0.2)
        shot(dir, "settings")
        Engine.Application.Quit()
    end)
end

return Autoplay
