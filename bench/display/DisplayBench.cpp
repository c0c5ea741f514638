// One frame of 2,000 sprites and 200 labels of unchanged text, drawn off-screen through a
// DrawList and the display's renderer (also inside a soft clip), against drawing the same quads
// straight through the SDL renderer (text pre-rasterised), in the same run. Allocation counts
// come from a counting operator new.

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/display/FontLibrary.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"
#include "platform/engine/bundle/Texture.h"

#include "bench/AllocationCounter.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kLabels = 200;
// The sprites take the textures in turn, so 2000 / 16 = 125 of them share each one and two
// neighbouring sprites never use the same texture.
constexpr int kTextures = 16;

// Plain data that both benchmarks draw from. A sprite names its texture by its index in textures,
// so that index must stay below kTextures.
struct Scene {
    std::vector<std::shared_ptr<const engine::Texture>> textures;
    struct Sprite {
        display::Rect dest;
        int texture;
        engine::Color tint;
    };
    std::vector<Sprite> sprites;
    struct Label {
        std::string text;
        engine::Vector2 origin;
        engine::Color color;
    };
    std::vector<Label> labels;
};

// The fixed seed makes each call return the same scene, so both benchmarks draw equal positions
// and colours although each builds its own.
Scene MakeScene() {
    std::mt19937 random(11);
    // Sprites are 32 by 32, so the limits 1280 - 32 = 1248 and 720 - 32 = 688 keep them wholly on
    // the surface. For labels the range bounds just the origin.
    std::uniform_real_distribution<float> x(0, 1248), y(0, 688), c(0.3f, 1.0f);
    Scene scene;
    for (int t = 0; t < kTextures; ++t) {
        std::vector<std::uint8_t> rgba(32 * 32 * 4);
        // Alpha bytes follow the pattern too (texture 1, byte 3: 3 * 7 + 31 = 52), so the quads
        // are partly see-through and blending has real work to do.
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(t) * 31) & 0xff);
        scene.textures.push_back(std::make_shared<engine::Texture>("t", 32, 32, std::move(rgba)));
    }
    for (int s = 0; s < kSprites; ++s)
        scene.sprites.push_back(
            {{x(random), y(random), 32, 32}, s % kTextures, {c(random), c(random), c(random), 1}});
    for (int l = 0; l < kLabels; ++l)
        scene.labels.push_back({"Label " + std::to_string(l),
                                {x(random), y(random)},
                                {c(random), c(random), c(random), 1}});
    return scene;
}

// state.range(0): 1 draws the frame inside a soft clip whose fading band many sprites cross.
void BM_Display_Frame(benchmark::State& state) {
    const bool soft = state.range(0) != 0;
    const Scene scene = MakeScene();
    display::OffscreenSurface surface(1280, 720);
    display::Renderer renderer(surface.Sdl(), 1280, 720);
    display::DrawList list;
    // What the UI toolkit does each frame: fill the list from its widgets.
    auto fill = [&] {
        list.Clear();
        // The clip spans x 100 to 1180 and y 100 to 620, while sprites lie anywhere on the
        // surface: some fall inside, some outside and some across the edge.
        if (soft) list.PushClip({100, 100, 1080, 520}, {24, 24, 24, 24});
        for (const auto& s : scene.sprites)
            list.TexturedQuad(s.dest, scene.textures[static_cast<std::size_t>(s.texture)], {},
                              s.tint);
        for (const auto& l : scene.labels) {
            display::TextRun& run = list.Text();
            run.text = l.text;
            run.size = 20;
            run.color = l.color;
            run.origin = l.origin;
        }
        if (soft) list.PopClip();
    };
    fill();
    renderer.Draw(list);  // uploads the textures, rasterises the text, grows the list once
    // Taken after the warm-up frame, so one-time allocations stay out of the per-frame average.
    const long long before = g_allocations.load();
    for (auto _ : state) {
        fill();
        renderer.Draw(list);
        // SDL batches render commands; the flush makes each iteration pay for its own drawing
        // instead of leaving it queued.
        SDL_RenderFlush(surface.Sdl());
    }
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) /
                                     static_cast<double>(state.iterations());
    // A total that includes the warm-up frame and is not divided by the iterations. If it stays
    // put as the iterations rise, unchanged text is being reused.
    state.counters["rasterised"] = static_cast<double>(renderer.Texts().Rasterised());
}

// Baseline: the same textures and pre-rendered labels copied with SDL_RenderCopyF, tinted.
void BM_Baseline_SdlFrame(benchmark::State& state) {
    const Scene scene = MakeScene();
    display::OffscreenSurface surface(1280, 720);
    SDL_Renderer* sdl = surface.Sdl();
    std::vector<SDL_Texture*> textures;
    for (const auto& t : scene.textures) {
        SDL_Texture* tex =
            SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 32, 32);
        // The pitch is one row in bytes: 32 pixels of 4 bytes each.
        SDL_UpdateTexture(tex, nullptr, t->Pixels().data(), 32 * 4);
        // Without this, SDL2 would copy the pixels and ignore their alpha, which is less work than
        // blending.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        textures.push_back(tex);
    }
    display::FontLibrary fonts;
    TTF_Font* font = fonts.Get("", 20, display::FontStyle::Normal);
    struct Text {
        SDL_Texture* texture;
        float w, h;
    };
    std::vector<Text> texts;
    for (const auto& l : scene.labels) {
        // Rasterised in white because the colour modulation in the loop multiplies: 255 times the
        // label's colour gives that colour.
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, l.text.c_str(), {255, 255, 255, 255});
        SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, s);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        texts.push_back({tex, float(s->w), float(s->h)});
        // The texture has its own copy of the pixels, and the size has been read, so the surface
        // can go.
        SDL_FreeSurface(s);
    }
    // Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
    // cut to 255. Values above 1 would not fit in a Uint8.
    auto channel = [](float v) { return static_cast<Uint8>(v * 255.0f + 0.5f); };
    for (auto _ : state) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (const auto& s : scene.sprites) {
            SDL_Texture* tex = textures[static_cast<std::size_t>(s.texture)];
            // Modulation belongs to the texture, not to the copy, so it must be set again before
            // each sprite that shares the texture.
            SDL_SetTextureColorMod(tex, channel(s.tint.r), channel(s.tint.g), channel(s.tint.b));
            SDL_SetTextureAlphaMod(tex, channel(s.tint.a));
            const SDL_FRect dest{s.dest.x, s.dest.y, s.dest.w, s.dest.h};
            SDL_RenderCopyF(sdl, tex, nullptr, &dest);
        }
        // texts was filled in the order of scene.labels, so one index serves both.
        for (std::size_t l = 0; l < texts.size(); ++l) {
            const auto& label = scene.labels[l];
            SDL_SetTextureColorMod(texts[l].texture, channel(label.color.r), channel(label.color.g),
                                   channel(label.color.b));
            SDL_SetTextureAlphaMod(texts[l].texture, 255);
            const SDL_FRect dest{label.origin.x, label.origin.y, texts[l].w, texts[l].h};
            SDL_RenderCopyF(sdl, texts[l].texture, nullptr, &dest);
        }
        SDL_RenderFlush(sdl);
    }
    // The textures belong to the SDL renderer, so they are destroyed while surface is still alive.
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    for (const Text& t : texts) SDL_DestroyTexture(t.texture);
}

// 200 labels (half of them Chinese, a third with a shadow) of one font: drawn from the glyph
// atlas (state.range(0) == 1, a geometry call per page run) against the whole-run textures that
// remain for text the atlas cannot place (0, one copy per label and effect copy). state.range(1):
// 1 draws into a window (the GL renderer where the system has one; needs a display, as under
// Xvfb), 0 off-screen with the software renderer.
void BM_Display_Labels(benchmark::State& state) {
    const bool atlas = state.range(0) != 0;
    const bool window = state.range(1) != 0;
    std::unique_ptr<display::Target> target;
    if (window) {
        if (!display::Window::Reachable()) {
            state.SkipWithError("no display to open a window on");
            return;
        }
        target = std::make_unique<display::Window>("labels", 1280, 720);
    } else {
        target = std::make_unique<display::OffscreenSurface>(1280, 720);
    }
    display::Renderer renderer(target->Sdl(), 1280, 720);
    renderer.Texts().UseAtlas(atlas);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> x(0, 1180), y(0, 690), c(0.3f, 1.0f);
    display::DrawList list;
    std::vector<display::TextRun> labels(kLabels);
    for (int l = 0; l < kLabels; ++l) {
        display::TextRun& run = labels[static_cast<std::size_t>(l)];
        run.text = (l % 2 ? "玩家 " : "Player ") + std::to_string(l);
        run.size = 20;
        run.color = {c(random), c(random), c(random), 1};
        run.effect = l % 3 ? display::TextEffect::None : display::TextEffect::Shadow;
        run.origin = {x(random), y(random)};
    }
    auto frame = [&] {
        list.Clear();
        for (const display::TextRun& run : labels) list.Text() = run;
        renderer.Draw(list);
        target->Present();
    };
    frame();
    const long long before = g_allocations.load();
    for (auto _ : state) frame();
    state.counters["allocs/frame"] = static_cast<double>(g_allocations.load() - before) /
                                     static_cast<double>(state.iterations());
    state.counters["text calls"] = static_cast<double>(renderer.TextBatches());
}

BENCHMARK(BM_Display_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Display_Labels)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"atlas", "window"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_SdlFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
