-- The peer's side of bench_peer (bench/peer/PeerBench.cpp): the same scenes, drawn the way a
-- game of that framework would draw them. Run as
--   love bench/peer scene SPRITES LABELS CHANGES FRAMES WARM CALLS
--   love bench/peer calls SPRITES LABELS CHANGES FRAMES WARM CALLS
-- It prints "FIRST" once its first frame was shown, then "RESULT wall_ms_per_frame
-- main_thread_cpu_ms_per_frame" for a scene, or "RESULT ns_per_call" for the call loop.

local mode, sprites, labels, changes, frames, warm, calls
local image, quads, font
local transforms, bx, by, texts, lx, ly = {}, {}, {}, {}, {}, {}
local frame, wall0, cpu0 = 0, 0, 0

-- A failure ends the run with its message instead of the framework's error screen, which would
-- wait for a key that never comes.
function love.errorhandler(message)
    print("ERROR " .. tostring(message) .. "\n" .. debug.traceback())
    io.stdout:flush()
    os.exit(1)
end

-- The main thread's CPU seconds (user and system), from its entry in /proc.
local function mainThreadCpu()
    local f = io.open("/proc/self/stat")
    local pid = f:read("*a"):match("^(%d+)")
    f:close()
    f = io.open("/proc/self/task/" .. pid .. "/stat")
    local rest = f:read("*a"):match("%) (.*)$")
    f:close()
    local fields = {}
    for v in rest:gmatch("%S+") do fields[#fields + 1] = v end
    -- utime and stime are the 14th and 15th fields; `rest` starts at the 3rd.
    return (tonumber(fields[12]) + tonumber(fields[13])) / 100
end

-- The grid of PeerBench.cpp's GridPoint.
local function gridPoint(i, count)
    local columns = math.max(1, math.ceil(math.sqrt(count * 16 / 9)))
    local rows = math.floor((count + columns - 1) / columns)
    local cw, ch = 1200 / columns, 640 / math.max(rows, 1)
    return 40 + cw * (i % columns), 40 + ch * math.floor(i / columns)
end

local function labelText(i)
    if i % 2 == 1 then return "分数 一二三四五 " .. i end
    return "Score " .. (10000 + i)
end

function love.load(args)
    mode = args[1]
    sprites, labels, changes = tonumber(args[2]), tonumber(args[3]), tonumber(args[4])
    frames, warm, calls = tonumber(args[5]), tonumber(args[6]), tonumber(args[7])
    love.window.setMode(1280, 720, {vsync = 0})
    if mode == "calls" then
        local t = love.math.newTransform()
        local t0 = love.timer.getTime()
        for i = 1, calls do t:setTransformation(i, 2, 0) end
        local t1 = love.timer.getTime()
        for i = 1, calls do t:setTransformation(i, 2, 0) end
        local t2 = love.timer.getTime()
        print("FIRST")
        print(string.format("RESULT %.3f", (t2 - t1) * 1e9 / calls))
        io.stdout:flush()
        love.event.quit()
        return
    end
    local data = love.image.newImageData(64, 64)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    image = love.graphics.newImage(data)
    quads = {love.graphics.newQuad(16, 0, 16, 16, 64, 64), love.graphics.newQuad(0, 0, 16, 16, 64, 64)}
    -- The CJK font Orvex's default is, read past the framework's sandboxed file system.
    local file = io.open("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "rb")
    local bytes = file:read("*a")
    file:close()
    font = love.graphics.newFont(love.filesystem.newFileData(bytes, "wqy-microhei.ttc"), 20)
    for i = 0, sprites - 1 do
        transforms[i + 1] = love.math.newTransform()
        bx[i + 1], by[i + 1] = gridPoint(i, sprites)
        transforms[i + 1]:setTransformation(bx[i + 1], by[i + 1], 0, 2, 2)
    end
    for i = 0, labels - 1 do
        texts[i + 1] = labelText(i)
        lx[i + 1], ly[i + 1] = gridPoint(i, labels)
    end
end

function love.update(dt)
    if frame == 1 then
        print("FIRST")
        io.stdout:flush()
    end
    if frame == warm then wall0, cpu0 = love.timer.getTime(), mainThreadCpu() end
    if frame == warm + frames then
        print(string.format("RESULT %.4f %.4f", (love.timer.getTime() - wall0) * 1e3 / frames,
                            (mainThreadCpu() - cpu0) * 1e3 / frames))
        io.stdout:flush()
        love.event.quit()
        return
    end
    -- Time as the Orvex side counts it: frames of 1/60 s.
    local t = frame / 60
    local n = #transforms
    local sin, cos = math.sin, math.cos
    for k = 1, changes do
        local i = (k - 1) % n + 1
        transforms[i]:setTransformation(bx[i] + 40 * sin(t + i + k), by[i] + 40 * cos(t + i), 0, 2, 2)
    end
end

function love.draw()
    for i = 1, #transforms do love.graphics.draw(image, quads[i % 2 + 1], transforms[i]) end
    love.graphics.setColor(1, 1, 0.4, 1)
    love.graphics.setFont(font)
    for i = 1, #texts do love.graphics.print(texts[i], lx[i], ly[i]) end
    love.graphics.setColor(1, 1, 1, 1)
    frame = frame + 1
end
