#include "engine/window.h"

#include <SDL.h>

#include <algorithm>

#include "engine/backend.h"
#include "engine/renderer.h"

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    ~Impl() {
        if (texture) SDL_DestroyTexture(texture);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}
Window::~Window() = default;

bool Window::open(const std::string& title, int w, int h) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("no display: ") + SDL_GetError();
        return false;
    }
    impl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     w, h, SDL_WINDOW_RESIZABLE);
    if (!impl_->window) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    impl_->sdl = SDL_CreateRenderer(impl_->window, -1, 0);
    if (!impl_->sdl) {
        error_ = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool Window::isOpen() const { return impl_->window != nullptr; }

void Window::present(const Renderer& r) {
    if (!impl_->sdl) return;
    auto& be = const_cast<Renderer&>(r).backend();
    int w = be.pixelWidth(), h = be.pixelHeight();
    if (!impl_->texture || impl_->texW != w || impl_->texH != h) {
        if (impl_->texture) SDL_DestroyTexture(impl_->texture);
        impl_->texture = SDL_CreateTexture(impl_->sdl, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STREAMING, w, h);
        impl_->texW = w;
        impl_->texH = h;
    }
    if (!impl_->texture) return;
    SDL_UpdateTexture(impl_->texture, nullptr, be.pixels(), be.stride());
    int ww, wh;
    SDL_GetRendererOutputSize(impl_->sdl, &ww, &wh);
    // The surface already follows the content ratio; a resized window letterboxes it again.
    double s = std::min(double(ww) / w, double(wh) / h);
    SDL_Rect dst{int((ww - w * s) / 2), int((wh - h * s) / 2), int(w * s), int(h * s)};
    SDL_SetRenderDrawColor(impl_->sdl, 0, 0, 0, 255);
    SDL_RenderClear(impl_->sdl);
    SDL_RenderCopy(impl_->sdl, impl_->texture, nullptr, &dst);
    SDL_RenderPresent(impl_->sdl);
}

}  // namespace engine
