/*
 * Decides once, in open(), how frames reach the screen, then keeps the chosen target in step with
 * the window. A frame calls prepare(), lets the renderer draw, then calls present(), which gathers
 * the unsent rectangles and sends them either through the window's surface or through a streaming
 * texture. An SDL event watch runs beside this and only flips two flags in Impl: surfaceValid
 * makes the next prepare() fetch the surface again, and exposed makes the next present() send the
 * whole frame.
 */
#include "engine/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace engine {

namespace {
Logger llog("WINDOW");

// No device a GPU driver could use: any GL here would be drawn by the CPU.
bool noGpuDevice() {
    // With an error code, a missing or unreadable directory yields an empty range instead of
    // throwing, so it counts as holding no device. The first entry found is enough.
    std::error_code ec;
    for (const char* dir : {"/dev/dri"}) {
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            (void)e;
            return false;
        }
    }
    return !std::filesystem::exists("/dev/nvidia0", ec);
}

std::string glRendererName() {
    using GetString = const unsigned char* (*)(unsigned);
    // Works only while a GL context is current, so open() calls it right after creating an SDL
    // renderer whose name begins with "opengl". An empty result means the name is unknown.
    auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!fn) return {};
    const unsigned char* s = fn(0x1F01);  // GL_RENDERER
    return s ? reinterpret_cast<const char*>(s) : "";
}
}  // namespace

std::string presentSetting() {
    const char* v = std::getenv("KIDSAPP_PRESENT");
    std::string s = v ? v : "";
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "surface" || s == "renderer") return s;
    // A misspelt value is logged and then treated like "auto" or an unset variable: empty, so
    // open() chooses.
    if (!s.empty() && s != "auto")
        llog("KIDSAPP_PRESENT=" + s + " is not surface or renderer; choosing");
    return {};
}

bool isSoftwareGl(const std::string& name) {
    // Matching is by lower-case substring, so "Mesa llvmpipe" counts as software. An empty name
    // matches nothing and gives false, which lets renderers not built on GL through this test.
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* sw :
         {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader"})
        if (n.find(sw) != std::string::npos) return true;
    return false;
}

// SDL holds this object's raw address as the watch's data, so it must not move while the window
// exists; the unique_ptr in Window keeps it in place.
struct Window::Impl {
    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    Path path = Path::Surface;
    // Surface path.
    SDL_Surface* surface = nullptr;
    bool surfaceValid = false;
    bool direct = false;               // the window's pixels are ARGB32 rows cairo can draw into
    // Used for identity and null tests, never dereferenced here; a different renderer passed to
    // prepare() forces a new setTarget().
    const Renderer* target = nullptr;  // the renderer pointed at the surface
    // What was sent to the screen, kept on request (checks compare it).
    bool keepCopy = false;
    std::vector<std::uint32_t> copy;
    int copyW = 0, copyH = 0;
    // Renderer path.
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* texture = nullptr;
    int texW = 0, texH = 0;
    // Starts true so that the first present() sends a full frame even if the renderer reports no
    // changes.
    bool exposed = true;
    long long presented = 0;
    // The rectangles of the current present(), also read by keepSent(). A member, so its storage
    // is reused from frame to frame.
    std::vector<SDL_Rect> rects;

    ~Impl() {
        // The watch goes first, so no event can reach a half-destroyed object. The texture belongs
        // to the SDL renderer and the renderer to the window, hence the order that follows.
        SDL_DelEventWatch(&Impl::watch, this);
        if (texture) SDL_DestroyTexture(texture);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
    }
    // Resizes and exposures, seen as they are queued.
    static int SDLCALL watch(void* data, SDL_Event* ev) {
        auto* self = static_cast<Impl*>(data);
        if (ev->type != SDL_WINDOWEVENT || ev->window.windowID != self->windowId) return 0;
        switch (ev->window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
                // A resize makes SDL's old surface stale, and its pixels must not be touched until
                // prepare() has fetched the new one.
                self->surfaceValid = false;
                self->exposed = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
                self->exposed = true;
                break;
            default:
                break;
        }
        return 0;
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
    // The id is stored before the watch is added, because the watch compares each event's window
    // with it.
    impl_->windowId = SDL_GetWindowID(impl_->window);
    SDL_AddEventWatch(&Impl::watch, impl_.get());

    std::string setting = presentSetting(), why;
    bool gpu = setting == "renderer";
    if (setting.empty()) {
        if (noGpuDevice()) {
            why = "no GPU device";
        } else {
            // What SDL's accelerated renderer runs on decides.
            impl_->sdl = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
            SDL_RendererInfo info{};
            if (!impl_->sdl || SDL_GetRendererInfo(impl_->sdl, &info) != 0) {
                why = "no accelerated renderer";
            } else {
                std::string name = info.name ? info.name : "";
                // Only names such as "opengl" or "opengles2" have a GL string to ask for; for
                // other drivers gl stays empty and only SDL's own flags and name decide.
                std::string gl = name.rfind("opengl", 0) == 0 ? glRendererName() : "";
                if ((info.flags & SDL_RENDERER_SOFTWARE) || name == "software") {
                    why = "SDL's renderer is a software one";
                } else if (isSoftwareGl(gl)) {
                    why = "the GL renderer \"" + gl + "\" is a software one";
                } else {
                    gpu = true;
                    why = "SDL's " + name + " renderer" + (gl.empty() ? "" : " on \"" + gl + "\"");
                }
            }
            // SDL does not allow a window surface and a renderer on the same window, so a rejected
            // one is destroyed before the surface is requested.
            if (!gpu && impl_->sdl) {
                SDL_DestroyRenderer(impl_->sdl);
                impl_->sdl = nullptr;
            }
        }
    } else {
        why = "KIDSAPP_PRESENT=" + setting;
    }
    if (gpu) {
        // Reached without a renderer only when the setting forces this path, since no probing was
        // done. Flags of 0 let SDL pick any driver, even a software one.
        if (!impl_->sdl) impl_->sdl = SDL_CreateRenderer(impl_->window, -1, 0);
        if (!impl_->sdl) {
            error_ = std::string("cannot draw into the window: ") + SDL_GetError();
            return false;
        }
        impl_->path = Path::Renderer;
        llog("frames go up as a texture through the GPU (" + why + ")");
        return true;
    }
    // Without this SDL backs the window's surface with its GL renderer again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl_->path = Path::Surface;
    impl_->surface = SDL_GetWindowSurface(impl_->window);
    if (!impl_->surface) {
        error_ = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    // The first prepare() points the renderer at it.
    impl_->surfaceValid = false;
    llog(std::string("frames are drawn straight into the window's surface (") + why + ")");
    return true;
}

bool Window::isOpen() const { return impl_->window != nullptr; }

void Window::keepScreenCopy(bool on) {
    impl_->keepCopy = on;
    if (!on) impl_->copy.clear();
}

const std::uint32_t* Window::screenCopy(int* w, int* h) const {
    // The returned pointer stays owned by the window; switching the copy off or presenting at
    // another size invalidates it.
    if (impl_->copy.empty()) return nullptr;
    if (w) *w = impl_->copyW;
    if (h) *h = impl_->copyH;
    return impl_->copy.data();
}

void Window::keepSent(const RenderBackend& be) {
    Impl& m = *impl_;
    int w = be.pixelWidth(), h = be.pixelHeight();
    // A new size restarts from zeroed pixels; the earlier content is not carried over.
    if (m.copyW != w || m.copyH != h || m.copy.empty()) {
        m.copy.assign(size_t(w) * size_t(h), 0);
        m.copyW = w;
        m.copyH = h;
    }
    for (const SDL_Rect& rc : m.rects) {
        // Clips to the frame: x = -4 with width 10 gives x0 = 0 and x1 = 6, so six pixels are
        // copied per row.
        int x0 = std::max(0, rc.x), y0 = std::max(0, rc.y);
        int x1 = std::min(w, rc.x + rc.w), y1 = std::min(h, rc.y + rc.h);
        // Source rows lie stride() bytes apart, while rows of the copy are packed at w pixels.
        for (int y = y0; y < y1; ++y)
            std::memcpy(&m.copy[size_t(y) * w + x0], be.pixels() + size_t(y) * be.stride() + x0 * 4,
                        size_t(std::max(0, x1 - x0)) * 4);
    }
}
Window::Path Window::path() const { return impl_->path; }
bool Window::drawsDirectly() const {
    return impl_->path == Path::Surface && impl_->target && impl_->direct;
}
long long Window::presented() const { return impl_->presented; }

void Window::prepare(Renderer& r) {
    Impl& m = *impl_;
    if (!m.window || m.path != Path::Surface) return;
    // Makes the call cheap in an ordinary frame: only a resize, a lost surface or another renderer
    // goes further.
    if (m.surfaceValid && m.surface && m.target == &r) return;
    m.surface = SDL_GetWindowSurface(m.window);
    m.surfaceValid = m.surface != nullptr;
    // Cleared first, so that after a failed fetch drawsDirectly() is false and the next call tries
    // again.
    m.target = nullptr;
    if (!m.surface) {
        llog(std::string("no window surface: ") + SDL_GetError());
        return;
    }
    Uint32 f = m.surface->format->format;
    // Both formats keep red, green and blue in the same bits of a 32-bit pixel; RGB888 just
    // ignores the top byte. A surface that must be locked is excluded because its pixel pointer is
    // valid only between lock and unlock.
    m.direct = (f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888) &&
               m.surface->pitch % 4 == 0 && !SDL_MUSTLOCK(m.surface);
    m.target = &r;
    m.exposed = true;  // a new surface holds nothing yet
    if (m.direct)
        r.setTarget(static_cast<std::uint8_t*>(m.surface->pixels), m.surface->w, m.surface->h,
                    m.surface->pitch);
    else
        r.setTarget(nullptr, m.surface->w, m.surface->h, 0);  // copied over when shown
}

void Window::present(Renderer& r) {
    Impl& m = *impl_;
    if (!m.window) return;
    // Every render since the last present counts, not only the last one.
    const auto& changed = r.unsentRects();
    if (changed.empty() && !m.exposed) return;
    const RenderBackend& be = r.backend();
    int w = be.pixelWidth(), h = be.pixelHeight();
    m.rects.clear();
    if (m.exposed) {
        m.rects.push_back({0, 0, w, h});
    } else {
        for (const PixelRect& c : changed) m.rects.push_back({c.x0, c.y0, c.width(), c.height()});
    }
    // changed may refer to the renderer's own list, so it is copied into rects above and not read
    // after this call.
    r.markSent();
    m.exposed = false;
    ++m.presented;
    if (m.path == Path::Surface) {
        // A frame dropped here is not lost: once prepare() gets a new surface it sets exposed, and
        // the next present() sends everything.
        if (!m.surfaceValid || !m.surface) return;
        if (m.keepCopy) keepSent(be);
        if (!m.direct) {
            // Wraps the backend's pixels without copying them; freeing this surface leaves them
            // alone.
            SDL_Surface* from =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(be.pixels()), w, h, 32,
                                                   be.stride(), SDL_PIXELFORMAT_ARGB8888);
            if (from) {
                // An ARGB surface blends by default, which would mix the new frame with the old
                // one.
                SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
                for (SDL_Rect rc : m.rects) {
                    // SDL writes the clipped result into the destination rectangle, so it gets a
                    // copy and rects stays intact for the update below.
                    SDL_Rect to = rc;
                    SDL_BlitSurface(from, &rc, m.surface, &to);
                }
                SDL_FreeSurface(from);
            }
        }
        SDL_UpdateWindowSurfaceRects(m.window, m.rects.data(), int(m.rects.size()));
        return;
    }
    if (!m.texture || m.texW != w || m.texH != h) {
        if (m.texture) SDL_DestroyTexture(m.texture);
        m.texture =
            SDL_CreateTexture(m.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        m.texW = w;
        m.texH = h;
        // A new texture has undefined content, so the changed rectangles are replaced by the full
        // frame.
        m.rects.assign(1, {0, 0, w, h});
    }
    if (!m.texture) return;
    // The source pointer is the rectangle's first pixel: with a stride of 4800, x = 10 and y = 2
    // start at byte 2 * 4800 + 40 = 9640.
    for (const SDL_Rect& rc : m.rects)
        SDL_UpdateTexture(m.texture, &rc,
                          be.pixels() + size_t(rc.y) * be.stride() + size_t(rc.x) * 4, be.stride());
    int ww, wh;
    SDL_GetRendererOutputSize(m.sdl, &ww, &wh);
    // The surface already follows the content ratio; a resized window letterboxes it again.
    double s = std::min(double(ww) / w, double(wh) / h);
    // A 1200x800 frame in a 1600x800 output gives s = 1 and a 1200x800 picture at x = 200, y = 0.
    SDL_Rect dst{int((ww - w * s) / 2), int((wh - h * s) / 2), int(w * s), int(h * s)};
    // The back buffer's content is undefined after a present, so the bars are cleared and the
    // whole texture is drawn each time, even if only a small part was uploaded.
    SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
    SDL_RenderClear(m.sdl);
    SDL_RenderCopy(m.sdl, m.texture, nullptr, &dst);
    SDL_RenderPresent(m.sdl);
}

}  // namespace engine
