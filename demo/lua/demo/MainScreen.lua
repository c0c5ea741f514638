-- The main screen: the bag (a scrolling list of the item table, cells pooled through
-- GResources), the arena (damage numbers and coin rewards), the settings (music, sound, the
-- frame-rate read-out), a chest clock and the coin counter.

local Ui = require("demo.Ui")
local Preload = require("demo.Preload")

local MainScreen = {}

local UIUtil = Orvex.UIUtil
local CELL = "GUI/ItemCell"
local HPWORD = "GUI/HpWord"
local REWARD = "GUI/Reward"
local CHEST_SECONDS = 10
local SLIME_HP = 100

local panel
local cells = {}
local items
local coins = 0
local current = "bagPanel"
local switching = false
local slimeHp = SLIME_HP
local fpsShown = true
local clockTask
local onLogout

local function loadItems()
    if not items then items = Preload.Items() end
    return items
end

local function setCoins(value)
    coins = value
    Ui.SetText(panel, "topBar/coins", tostring(coins))
end

-- Five coins fly from `from` (a transform) to the counter; the counter counts them in.
function MainScreen.Reward(from, amount)
    UIUtil.GetAsset(REWARD, function(_, go)
        UIUtil.SetParent(go, UIUtil.GetChild(panel))
        go:SetActive(true)
        UIUtil.SetPos(go, from)
        UIUtil.DropEffect(go, UIUtil.GetChild(panel, "topBar/coinIcon"), REWARD)
        Orvex.Util.Log("Main: a reward of " .. amount .. " coins flies to the counter")
        coroutine.start(function()
            coroutine.wait(0.6)
            setCoins(coins + amount)
        end)
    end)
end

local function fillBag()
    local list = loadItems()
    local grid = UIUtil.GetChild(panel, "bagPanel/body/scroll/grid")
    local pending = #list
    for i, item in ipairs(list) do
        UIUtil.GetAsset(CELL, function(_, cell)
            UIUtil.SetParent(cell, grid)
            cell:SetActive(true)
            cell:SetName(string.format("cell%03d", i))
            UIUtil.SetLocalScale(cell:GetTransform(), 1, 1, 1)
            Ui.SetText(cell, "name", item.name)
            Ui.SetText(cell, "price", item.price .. " coins")
            UIUtil.SetSpriteName(UIUtil.GetComponent(cell, "UI.Sprite", "icon"), item.icon)
            cells[i] = cell
            pending = pending - 1
            if pending == 0 then
                UIUtil.GridRest(grid)
                grid:GetComponent("Orvex.WrapGrid"):InitGrid()
                Ui.SetText(panel, "bagPanel/body/count", #list .. " items")
                Orvex.Util.Log("Main: the bag shows " .. #list .. " items")
            end
        end)
    end
end

-- The cells go back to their pool, so that the next login takes them from there.
local function emptyBag()
    for i, cell in ipairs(cells) do
        -- Parked as they are: hidden, or they would show wherever the pool is.
        cell:SetActive(false)
        Orvex.GResources.RecycleAsset(CELL, cell, true)
        cells[i] = nil
    end
end

function MainScreen.Open(name)
    if switching or name == current then return end
    switching = true
    local old = UIUtil.GetChild(panel, current)
    local new = UIUtil.GetChild(panel, name)
    UIUtil.SwitchPanel(old, -1, false, function() Orvex.Util.SetActive(old, false) end)
    Orvex.Util.SetActive(new, true)
    UIUtil.SwitchPanel(new, -1, true, function()
        switching = false
        Orvex.Util.Log("Main: the " .. name .. " is in")
    end)
    current = name
end

-- The slime takes its hits in a fixed pattern, so that a played-back session looks the same
-- every time.
local DAMAGES = { 21, 17, 25, 19, 22, 12, 27, 15 }
local hits = 0

function MainScreen.HitSlime()
    local monster = UIUtil.GetChild(panel, "arenaPanel/body/monster")
    hits = hits + 1
    local damage = DAMAGES[(hits - 1) % #DAMAGES + 1]
    UIUtil.GetAsset(HPWORD, function(_, word)
        UIUtil.SetParent(word, UIUtil.GetChild(panel, "arenaPanel/body"))
        word:SetActive(true)
        local x = (damage * 37) % 180 - 90
        UIUtil.SetLocalPos(word, x, 60 + (damage * 13) % 60, 0)
        UIUtil.HpWord(word, "-" .. damage, HPWORD)
    end)
    slimeHp = slimeHp - damage
    if slimeHp <= 0 then
        slimeHp = SLIME_HP
        MainScreen.Reward(monster, 5)
    end
    UIUtil.SetSliderValue(UIUtil.GetComponent(panel, "UI.ProgressBar", "arenaPanel/body/hp"),
        slimeHp / SLIME_HP)
    Orvex.Util.Log("Main: hit the slime for " .. damage .. ", " .. slimeHp .. " left")
end

-- The frame-rate read-out (ShowFps draws over everything at the top left) lives on its own
-- object, made and destroyed with the switch.
local fpsMeter
function MainScreen.ShowFps(shown)
    fpsShown = shown
    if shown and not fpsMeter then
        fpsMeter = Orvex.Util.AddComponent(Engine.SceneObject.Create("FpsMeter"), "", "ShowFps")
    elseif not shown and fpsMeter then
        fpsMeter:GetSceneObject():Destroy()
        fpsMeter = nil
    end
end

local function settingsState()
    local sm = Orvex.LuaHelper.GetSoundManager()
    local text = "Music " .. (sm.isMusicOpen and "on" or "off") .. ", sound " ..
        (sm.isVoiceOpen and "on" or "off") .. ", frame rate " .. (fpsShown and "shown" or "hidden")
    Ui.SetText(panel, "settingsPanel/body/state", text)
    Orvex.Util.Log("Settings: " .. text)
end

local function bindToggle(path, value, apply)
    local toggle = UIUtil.GetComponent(panel, "UI.Toggle", path)
    UIUtil.SetToggleValue(toggle, value)
    toggle:AddOnChange(function()
        apply(toggle.value)
        settingsState()
    end)
end

local function startClock()
    clockTask = coroutine.start(function()
        local left = CHEST_SECONDS
        while true do
            Ui.SetText(panel, "topBar/clock", "Chest in " .. left .. " s")
            coroutine.wait(1)
            left = left - 1
            if left == 0 then
                MainScreen.Reward(UIUtil.GetChild(panel, "topBar/clock"), 10)
                left = CHEST_SECONDS
            end
        end
    end)
end

function MainScreen.Logout()
    coroutine.stop(clockTask)
    emptyBag()
    Orvex.Util.SetActive(panel, false)
    Orvex.Util.Log("Main: logged out")
    onLogout()
end

local function build(go, playerName, online)
    panel = go
    Ui.SetText(panel, "topBar/title", "Orvex Demo: " .. playerName .. (online and "" or " (offline)"))
    Ui.OnClick(panel, "bagTab", function() MainScreen.Open("bagPanel") end)
    Ui.OnClick(panel, "arenaTab", function() MainScreen.Open("arenaPanel") end)
    Ui.OnClick(panel, "settingsTab", function() MainScreen.Open("settingsPanel") end)
    Ui.OnClick(panel, "logoutTab", MainScreen.Logout)
    LuaUIEventListener.RegisterDelegate(UIUtil.GetChild(panel, "arenaPanel/body/monster"), "onClick",
        function() MainScreen.HitSlime() end)
    local sm = Orvex.LuaHelper.GetSoundManager()
    -- The sound manager only reads its switches at start; keeping them across runs is ours.
    bindToggle("settingsPanel/body/music", sm.isMusicOpen, function(v)
        sm.isMusicOpen = v
        Orvex.Util.SetInt("isMusicOpen", v and 1 or 0)
        if v then sm:PlayMusic("Theme") end
    end)
    bindToggle("settingsPanel/body/sound", sm.isVoiceOpen, function(v)
        sm.isVoiceOpen = v
        Orvex.Util.SetInt("isVoiceOpen", v and 1 or 0)
    end)
    bindToggle("settingsPanel/body/showFps", fpsShown, MainScreen.ShowFps)
    MainScreen.ShowFps(fpsShown)
    settingsState()
end

function MainScreen.Show(playerName, online, logout)
    onLogout = logout
    if panel then
        Orvex.Util.SetActive(panel, true)
        Ui.SetText(panel, "topBar/title",
            "Orvex Demo: " .. playerName .. (online and "" or " (offline)"))
        fillBag()
        startClock()
        return
    end
    UIUtil.GetUI("GUI/MainPanel", function(_, go)
        build(go, playerName, online)
        setCoins(0)
        fillBag()
        startClock()
        -- The main screen holds its assets now: the preload's counts can go.
        Preload.Release()
        Orvex.Util.Log("Main: the main screen is up for " .. playerName)
    end)
end

return MainScreen
