-- The checks the script suites make. Each raises an error naming what was checked and what was
-- seen, so that the runner reports the case as failed with that message.
check = {}

local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  return tostring(v)
end

local function fail(what, text)
  error((what and (what .. ": ") or "") .. text, 3)
end

function check.eq(actual, expected, what)
  if actual ~= expected then fail(what, "expected " .. show(expected) .. ", got " .. show(actual)) end
end

function check.ok(value, what)
  if not value then fail(what, "expected a true value, got " .. show(value)) end
end

function check.near(actual, expected, tolerance, what)
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    fail(what, "expected " .. show(expected) .. " within " .. tolerance .. ", got " .. show(actual))
  end
end

-- Runs `f` (a function, or a chunk of code) and expects it to raise an error whose message holds
-- `part` (plain text).
function check.fails(f, part, what)
  if type(f) == "string" then
    local code = f
    f = assert(loadstring(code))
    what = what or code
  end
  local ok, err = pcall(f)
  if ok then fail(what, "expected an error holding " .. show(part) .. ", got none") end
  if not string.find(tostring(err), part, 1, true) then
    fail(what, "expected an error holding " .. show(part) .. ", got " .. show(tostring(err)))
  end
end

-- The value at a dotted path from the globals ("Engine.Vector3"), or nil.
function check.global(path)
  local v = _G
  for part in string.gmatch(path, "[^.]+") do
    if type(v) ~= "table" then return nil end
    v = v[part]
  end
  return v
end
