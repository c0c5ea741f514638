-- Loads what the screens use while the launch panel is still up, one asset after another, and
-- shows on the panel what is loading and how far along it is: the login and the main screen
-- then open without waiting, and the bag's cells come from a pool filled here.

local Preload = {}

local cjson = require("cjson")

local UIUtil = Orvex.UIUtil
local GResources = Orvex.GResources

local ASSETS = {
    { "UI/Demo", "the sprites" },
    { "GUI/LoginPanel", "the login screen" },
    { "GUI/MainPanel", "the main screen" },
    { "GUI/ItemCell", "the bag's cells" },
    { "GUI/HpWord", "the damage numbers" },
    { "GUI/Reward", "the rewards" },
    { "AssetResources/Sound/Theme", "the music" },
    { "AssetResources/Sound/Click", "the click sound" },
}
local CONFIGS = { { "Items", "the item table" }, { "MsgDefs", "the message definitions" } }
local CELL = "GUI/ItemCell"

local configs = {}
local held = {}

-- The panel's own two widgets: its label and its bar.
local function show(text, value)
    local root = UIUtil.GetUIRoot()
    local label = UIUtil.GetComponent(root, "UI.Label", "LaunchPanel/des")
    if label then UIUtil.SetText(label, text) end
    local bar = UIUtil.GetComponent(root, "UI.Slider", "LaunchPanel/slider")
    if bar then
        Orvex.Util.SetActive(bar:GetSceneObject(), true)
        UIUtil.SetSliderValue(bar, value)
    end
end

-- The text of a configuration file read while the launch panel was up (ConfigManager.LoadConfig
-- when it was not).
function Preload.Config(name)
    return configs[name] or Orvex.ConfigManager.LoadConfig(name)
end

-- Cells made a frame while the pool fills: all 240 in one frame would stall it (a hitch the
-- player sees as the launch bar freezing), a dozen a frame keeps every frame short.
local CELLS_PER_FRAME = 12

-- Fills the pool of the bag's cells with `count` instances, a few a frame, calling
-- `progress(parked)` after each frame.
local function fillPool(count, progress)
    local parked, asked = 0, 0
    while parked < count do
        local batch = math.min(CELLS_PER_FRAME, count - asked)
        for _ = 1, batch do
            UIUtil.GetAsset(CELL, function(_, cell)
                -- The pool parks a cell as it is: hidden, it waits out of sight.
                cell:SetActive(false)
                GResources.RecycleAsset(CELL, cell, true)
                parked = parked + 1
            end)
        end
        asked = asked + batch
        coroutine.step()
        progress(parked)
    end
end

-- The item table (decoded from the configuration file "Items").
function Preload.Items()
    return cjson.decode(Preload.Config("Items")).items
end

-- Runs the steps and then calls `done`. The counts taken here are given back by Release.
function Preload.Start(done)
    local steps = #ASSETS + #CONFIGS + 1
    local n = 0
    local function step(what)
        n = n + 1
        show("Loading " .. what .. " (" .. n .. "/" .. steps .. ")", (n - 1) / steps)
    end
    coroutine.start(function()
        for _, entry in ipairs(ASSETS) do
            local path = entry[1]
            step(entry[2])
            local arrived = false
            GResources.LoadAssetAsync(path, function() arrived = true end)
            while not arrived do coroutine.step() end
            GResources.AddReferenceCount(path)
            held[#held + 1] = path
        end
        for _, entry in ipairs(CONFIGS) do
            step(entry[2])
            configs[entry[1]] = Orvex.ConfigManager.LoadConfig(entry[1])
        end
        step("the bag")
        local cells = #Preload.Items()
        fillPool(cells, function(parked)
            show("Filling the bag (" .. parked .. "/" .. cells .. " cells)",
                (n - 1 + parked / cells) / steps)
        end)
        show("Ready", 1)
        Orvex.Util.Log("Preload: " .. #ASSETS .. " assets, " .. #CONFIGS ..
            " configuration files and " .. cells .. " cells are ready")
        done()
    end)
end

-- Gives back the counts taken while loading, once the screens hold their own.
function Preload.Release()
    for i, path in ipairs(held) do
        GResources.DecReferenceCount(path)
        held[i] = nil
    end
end

return Preload
