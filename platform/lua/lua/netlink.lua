-- NetLink: a connection to a game server that comes back by itself.
--
-- local link = NetLink.new{ net = net, host = "127.0.0.1", port = 47301, onEvent = f, ... }
-- link:Start() connects and keeps the link up: a connect that takes longer than connectTimeout
-- or ends in 102/103 is retried after an exponential backoff with jitter (never sooner than
-- the connect throttle's 2 seconds after the last attempt, and at once when the network comes
-- back); while up, a heartbeat message goes out every heartbeat.period seconds and a link that
-- brings no answer within heartbeat.deadline is taken down. onEvent(kind, detail, text) hears
-- "up", "down" (detail: the cause) and "retrying" (detail: the seconds), text being the line
-- "up", "down (cause)" or "retrying in N s". The heartbeat message is { msg = heartbeat.msg }
-- with the fields of heartbeat.fields, or what heartbeat.build(n) returns for the n-th beat;
-- an answer is any received message, or only heartbeat.answer's id when it is set. The game
-- forwards its Network.OnSocket calls to link:OnSocket. link:Send(msg, important) sends;
-- messages marked important are kept until link:Forget(msg), and link:ResendImportant() sends
-- them again: the game calls it when it is ready (after its login, say). The link never resends
-- anything by itself. link:Reconnect() brings a waiting retry forward to the soonest the
-- throttle allows; link:Stop() ends it all.
--
-- Time is the frames' unscaled time (UpdateBeat): nothing here reads a clock.

local setmetatable, type, error, tostring, format, min, max =
    setmetatable, type, error, tostring, string.format, math.min, math.max

local CONNECT, EXCEPTION, DISCONNECT, MESSAGE, NETWORK = 101, 102, 103, 104, 105
local NO_NETWORK = 2
-- The connect throttle lets one attempt through every 2 seconds; a little more, so that a
-- retry is never the one it ignores.
local THROTTLE = 2.05

local Link = {}
Link.__index = Link

local defaults = {
    connectTimeout = 10,
    backoff = { first = 2.5, factor = 2, max = 60, jitter = 0.25 },
    heartbeat = { msg = 2999, period = 5, deadline = 10 },
}

local function merged(given, fallback)
    local out = {}
    for k, v in pairs(fallback) do out[k] = v end
    for k, v in pairs(given or {}) do out[k] = v end
    return out
end

-- Tenths, rounded up: a line never promises a retry sooner than it comes.
local function seconds(s)
    return (format("%.1f", math.ceil(s * 10 - 1e-9) / 10):gsub("%.0$", ""))
end

local function new(options)
    if type(options) ~= "table" or options.net == nil then
        error("NetLink.new expects a table with the network manager as net", 2)
    end
    local self = setmetatable({
        net = options.net,
        host = options.host,
        port = options.port,
        connectTimeout = options.connectTimeout == nil and defaults.connectTimeout
            or options.connectTimeout,
        backoff = merged(options.backoff, defaults.backoff),
        heartbeat = options.heartbeat ~= false and merged(options.heartbeat, defaults.heartbeat)
            or nil,
        onEvent = options.onEvent or function() end,
        random = options.random or math.random,
        hasDefinition = options.hasDefinition,
        state = "stopped",
        now = 0,
        attempts = 0,       -- failed attempts since the link was last up
        lastAttempt = nil,  -- link time of the last SendConnect that went through
        important = {},
    }, Link)
    local hb = self.heartbeat
    if hb then
        local has = self.hasDefinition
        if has == nil and type(self.net.HasMsgDef) == "function" then
            local net = self.net
            has = function(id) return net:HasMsgDef(id) end
        end
        if not has or not has(hb.msg) then
            error("NetLink: the heartbeat message " .. tostring(hb.msg) .. " has no definition", 2)
        end
    end
    return self
end

function Link:IsUp() return self.state == "up" end

function Link:emit(kind, detail)
    local text = kind
    if kind == "down" then
        text = "down (" .. tostring(detail) .. ")"
    elseif kind == "retrying" then
        text = "retrying in " .. seconds(detail) .. " s"
    end
    self.onEvent(kind, detail, text)
end

function Link:Start()
    if self.state ~= "stopped" then return end
    if not self.host or not self.port then error("NetLink:Start needs host and port", 2) end
    self.state = "idle"
    UpdateBeat:Add(self.Update, self)
    self:connect()
end

function Link:Stop()
    if self.state == "stopped" then return end
    UpdateBeat:Remove(self.Update, self)
    self.state = "stopped"
    self.net:CloseSocket()
end

-- While waiting to retry: the next attempt as soon as the connect throttle allows, instead of
-- at the backoff's time (a player pressed a button, say).
function Link:Reconnect()
    if self.state ~= "waiting" then return end
    self.retryAt = max(self.now, self.lastAttempt and self.lastAttempt + THROTTLE or self.now)
end

function Link:connect()
    local ok, reason = self.net:SendConnect(self.host, self.port)
    if ok then
        self.state = "connecting"
        self.lastAttempt = self.now
        return
    end
    if reason == "no network" then
        -- The network event brings the next attempt; the backoff is only a fallback.
        self.waitingForNetwork = true
    end
    self:emit("down", reason)
    self:retry(reason)
end

-- Schedules the next attempt; `cause` ends the current one.
function Link:retry(cause)
    self.attempts = self.attempts + 1
    local b = self.backoff
    local delay = min(b.max, b.first * b.factor ^ (self.attempts - 1))
    delay = delay * (1 + b.jitter * (2 * self.random() - 1))
    if self.lastAttempt then delay = max(delay, THROTTLE - (self.now - self.lastAttempt)) end
    delay = max(delay, 0)
    self.state = "waiting"
    self.retryAt = self.now + delay
    self:emit("retrying", delay)
end

-- The link is down for `cause`: `close` when the link itself decided it (the socket may still
-- be open), then a retry.
function Link:down(cause, close)
    local wasUp = self.state == "up"
    if close then self.net:CloseSocket() end
    self.awaiting = nil
    if wasUp then self.attempts = 0 end
    self:emit("down", cause)
    self:retry(cause)
end

function Link:OnSocket(code, id, text, cause)
    if self.state == "stopped" then return end
    if code == NETWORK then
        if id ~= NO_NETWORK and self.state == "waiting" and self.waitingForNetwork then
            self.waitingForNetwork = nil
            local soonest = self.lastAttempt and self.lastAttempt + THROTTLE or self.now
            self.retryAt = max(self.now, soonest)
        end
    elseif code == CONNECT then
        if self.state ~= "connecting" then return end
        self.state = "up"
        self.attempts = 0
        self.waitingForNetwork = nil
        self.nextBeat = self.now + (self.heartbeat and self.heartbeat.period or 0)
        self:emit("up")
    elseif code == EXCEPTION or code == DISCONNECT then
        if self.state ~= "connecting" and self.state ~= "up" then return end
        self:down(cause or (code == EXCEPTION and "failed" or "orderly"), false)
    elseif code == MESSAGE then
        local hb = self.heartbeat
        if self.state == "up" and self.awaiting and (not hb.answer or hb.answer == id) then
            self.awaiting = nil
        end
    end
end

function Link:Update(dt, unscaled)
    self.now = self.now + (unscaled or dt or 0)
    local state = self.state
    if state == "connecting" then
        if self.connectTimeout and self.now - self.lastAttempt >= self.connectTimeout then
            self:down("timed out: no connection within " .. seconds(self.connectTimeout) .. " s",
                true)
        end
    elseif state == "up" then
        local hb = self.heartbeat
        if not hb then return end
        if self.awaiting and self.now - self.awaiting >= hb.deadline then
            self:down("dead link: no answer for " .. seconds(hb.deadline) .. " s", true)
        elseif self.now >= self.nextBeat then
            self.nextBeat = self.now + hb.period
            self.beats = (self.beats or 0) + 1
            local msg
            if hb.build then
                msg = hb.build(self.beats)
            else
                msg = merged(hb.fields, { msg = hb.msg })
            end
            local ok = self.net:SendMessage(msg)
            -- The deadline runs from the first heartbeat that is still unanswered.
            if ok and not self.awaiting then self.awaiting = self.now end
        end
    elseif state == "waiting" then
        if self.now >= self.retryAt then self:connect() end
    end
end

-- Sends `msg` now when the link is up; returns what SendMessage returns, or false and
-- "not connected". An important message is also kept for ResendImportant until Forget.
function Link:Send(msg, important)
    if important then self.important[#self.important + 1] = msg end
    if self.state ~= "up" then return false, "not connected" end
    return self.net:SendMessage(msg)
end

-- Sends every kept important message again, in the order they were first sent; returns how
-- many went out.
function Link:ResendImportant()
    if self.state ~= "up" then return 0 end
    local sent = 0
    for i = 1, #self.important do
        if self.net:SendMessage(self.important[i]) then sent = sent + 1 end
    end
    return sent
end

function Link:Forget(msg)
    for i = #self.important, 1, -1 do
        if self.important[i] == msg then table.remove(self.important, i) end
    end
end

function Link:Important() return #self.important end

NetLink = { new = new }
