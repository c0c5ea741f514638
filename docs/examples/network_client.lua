-- A minimal client of the demo server: connect, log in, print the answer, close on a forced quit.
-- `defs` is the text of demo/net/msgdefs.json (read it from a config bundle or a file).

Network = {}

local CONNECT, EXCEPTION, DISCONNECT, MESSAGE = 101, 102, 103, 104
local LOGIN_REQ, LOGIN_RSP, FORCED_QUIT = 1001, 1002, 1011

local net

function Network.Start(host, port, defs)
    net = Orvex.LuaHelper.GetNetManager()
    net:InitMsgDef(defs)
    net:SendConnect(host, port)
end

function Network.OnSocket(code, id, text, cause)
    if code == CONNECT then
        net:SendMessage({ msg = LOGIN_REQ, account = "ann", token = "t0k", version = 3 })
    elseif code == MESSAGE then
        local message = loadstring(text)()
        if id == LOGIN_RSP then
            Orvex.Util.Log("logged in as " .. message.account .. ", player " .. message.playerId)
        elseif id == FORCED_QUIT then
            Orvex.Util.LogWarning("the server asked us to quit: " .. message.reason)
            net:CloseSocket()
        end
    elseif code == EXCEPTION or code == DISCONNECT then
        Orvex.Util.LogWarning("connection ended (" .. code .. "): " .. tostring(cause))
    end
end
