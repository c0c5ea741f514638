-- The login screen: connects to the demo server on the loopback port that the setting
-- demo_server_port names, sends the name in a login and shows the answer. Without a server it
-- says so and offers the offline mode. The connection is a NetLink: it comes back by itself
-- after a partition or a server restart, and each time it is up again the player logs in again.

local Settings = require("demo.Settings")
local Ui = require("demo.Ui")
local Main = require("demo.MainScreen")
local Preload = require("demo.Preload")

local Login = {}

local MESSAGE = 104
local LOGIN_REQ, LOGIN_RSP, KEEP_ALIVE = 1001, 1002, 2999

local panel
local net
local link
local pendingName
local defsInstalled = false
-- "idle", "waiting", "online" (the server said yes) or "offline" (no server answered)
local state = "idle"

local function port() return tonumber(Settings.Get("demo_server_port", "47301")) end

local function status(text)
    Orvex.Util.SetActive(Ui.Child(panel, "waiting"), false)
    Ui.SetText(panel, "status", text)
    Orvex.Util.Log("Login: " .. text)
end

local function enter(name, online)
    Orvex.Util.SetActive(panel, false)
    Main.Show(name, online, function()
        Orvex.Util.SetActive(panel, true)
        status("")
    end)
end

local function sendLogin()
    link:Send({ msg = LOGIN_REQ, account = pendingName, token = "demo", version = 1 })
end

local function offline()
    state = "offline"
    status("No demo server on 127.0.0.1:" .. port() .. " (make demo-server): play offline?")
    Orvex.Util.SetActive(Ui.Child(panel, "offlineBtn"), true)
end

local function onLink(kind, _detail, text)
    Orvex.Util.Log("Net: " .. text)
    if kind == "up" then
        -- Also after a reconnect: the server knows a player by the connection.
        if state == "waiting" or state == "online" then sendLogin() end
    elseif kind == "down" and state == "waiting" then
        offline()
    end
end

function Login.Submit()
    -- One login at a time: a second press while waiting for the answer does nothing.
    if state == "waiting" then return end
    local input = Orvex.UIUtil.GetComponent(panel, "UI.Input", "nameInput")
    pendingName = Orvex.UIUtil.GetInputValue(input) or ""
    Ui.SetText(panel, "status", "")
    state = "waiting"
    Orvex.Util.SetActive(Ui.Child(panel, "waiting"), true)
    if not defsInstalled then
        net:InitMsgDef(Preload.Config("MsgDefs"))
        defsInstalled = true
    end
    if not link then
        link = NetLink.new{
            net = net, host = "127.0.0.1", port = port(), onEvent = onLink,
            heartbeat = { build = function(n) return { msg = KEEP_ALIVE, tick = n } end },
        }
        link:Start()
    elseif link:IsUp() then
        sendLogin()
    else
        link:Start()
        link:Reconnect()
    end
end

function Login.PlayOffline()
    -- Offline means offline: no retries behind the player's back.
    if link then link:Stop() end
    enter(pendingName ~= "" and pendingName or "guest", false)
end

function Login.Show(ready)
    net = Orvex.LuaHelper.GetNetManager()
    Orvex.UIUtil.GetUI("GUI/LoginPanel", function(_, go)
        panel = go
        Ui.OnClick(panel, "loginBtn", Login.Submit)
        Ui.OnClick(panel, "offlineBtn", Login.PlayOffline)
        -- Return in the name field logs in as the button does.
        Orvex.UIUtil.GetComponent(panel, "UI.Input", "nameInput"):AddOnSubmit(Login.Submit)
        ready()
    end)
end

Network = Network or {}

function Network.OnSocket(code, id, text, cause)
    if link then link:OnSocket(code, id, text, cause) end
    if code == MESSAGE and id == LOGIN_RSP then
        local answer = loadstring(text)()
        if state == "online" then
            Orvex.Util.Log("Login: logged in again as " .. answer.account)
        elseif answer.result == 0 then
            state = "online"
            status("Welcome, " .. answer.account .. ": player " .. answer.playerId)
            Orvex.Util.SetActive(Ui.Child(panel, "offlineBtn"), false)
            coroutine.start(function()
                coroutine.wait(0.8)
                enter(answer.account, true)
            end)
        else
            state = "idle"
            status("The server refused the login (result " .. answer.result .. "): enter a name")
        end
    end
end

return Login
