#pragma once
// A frame-rate read-out for development builds: once a second of real time it measures the
// frames since the last measurement and shows "<ms>ms <fps>FPS" (two decimals each) at the top
// left of the screen, size 15, red, through the display's overlay text.

#include <string>

#include "platform/engine/Behaviour.h"

class ShowFps : public engine::Behaviour {
public:
    const std::string& text() const { return texFps; }
    const char* TypeName() const override { return "ShowFps"; }

    float lastInterval = 0;
    int frames = 0;
    std::string texFps;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Show();
    int m_overlay = 0;
};
