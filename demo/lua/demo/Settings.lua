-- The demo's own application settings, read from orvex.settings next to the packaged assets.
-- As with the framework's settings, an environment variable ORVEX_<KEY> (upper case) wins.

local Settings = {}

local values

local function load()
    values = {}
    local file = io.open(Orvex.Util.AppContentPath() .. "orvex.settings", "r")
    if not file then return end
    for line in file:lines() do
        local key, value = line:match("^%s*([%w%._%-]+)%s*=%s*(.-)%s*$")
        if key and not line:match("^%s*#") then values[key] = value end
    end
    file:close()
end

function Settings.Get(key, fallback)
    local env = os.getenv("ORVEX_" .. key:upper():gsub("[%.%-]", "_"))
    if env then return env end
    if not values then load() end
    local value = values[key]
    if value == nil then return fallback end
    return value
end

return Settings
