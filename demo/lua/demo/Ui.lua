-- Small helpers over Orvex.UIUtil for the demo's screens.

local Ui = {}

local UIUtil = Orvex.UIUtil

function Ui.Label(root, path) return UIUtil.GetComponent(root, "UI.Label", path) end

function Ui.SetText(root, path, text) UIUtil.SetText(Ui.Label(root, path), text) end

function Ui.Child(root, path) return UIUtil.GetChild(root, path) end

-- A button: the press pulse, the click sound and then the handler.
function Ui.OnClick(root, path, handler)
    local button = UIUtil.GetChild(root, path)
    LuaUIEventListener.RegisterDelegate(button, "onClick", function()
        UIUtil.ButtonScale(button)
        Orvex.LuaHelper.GetSoundManager():PlayVoice("Click")
        handler()
    end)
    return button
end

return Ui
