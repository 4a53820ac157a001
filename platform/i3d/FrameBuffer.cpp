// The OpenGL back buffer read back, and a copy of the last frame in a framebuffer object of our own, for
// renderers whose back buffer does not survive the swap.
#include "platform/i3d/EngineInternal.h"

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstring>

namespace i3d::gl {
namespace {

// Entry points for framebuffer objects and blits, looked up at run time through GLX. The loaded
// flag is set on the first attempt, so the lookup runs once, and usable holds only when all eight
// were found.
struct FboFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    bool loaded = false;
    bool usable = false;
};
FboFunctions g_fbo;
// The copy's framebuffer object and its one RGBA8 colour renderbuffer are zero until
// EnsureCopyTarget first creates them. After that they are reused, and only the renderbuffer's
// storage is resized.
GLuint g_copyFbo = 0, g_copyColour = 0;
int g_copyWidth = 0, g_copyHeight = 0;
// True only once SaveCopy has filled the copy at its current size. A resize in EnsureCopyTarget
// clears it, so RestoreCopy and ReadCopy refuse a target whose contents are undefined.
bool g_hasCopy = false;

// Casts the looked-up address to the member's own function-pointer type; a name the driver does
// not provide leaves the member null.
template <class F> void Load(F& f, const char* name) {
    f = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

bool LoadFbo() {
    if (!g_fbo.loaded) {
        g_fbo.loaded = true;
        Load(g_fbo.genFramebuffers, "glGenFramebuffers");
        Load(g_fbo.bindFramebuffer, "glBindFramebuffer");
        Load(g_fbo.genRenderbuffers, "glGenRenderbuffers");
        Load(g_fbo.bindRenderbuffer, "glBindRenderbuffer");
        Load(g_fbo.renderbufferStorage, "glRenderbufferStorage");
        Load(g_fbo.framebufferRenderbuffer, "glFramebufferRenderbuffer");
        Load(g_fbo.checkFramebufferStatus, "glCheckFramebufferStatus");
        Load(g_fbo.blitFramebuffer, "glBlitFramebuffer");
        g_fbo.usable = g_fbo.genFramebuffers && g_fbo.bindFramebuffer && g_fbo.genRenderbuffers &&
                       g_fbo.bindRenderbuffer && g_fbo.renderbufferStorage && g_fbo.framebufferRenderbuffer &&
                       g_fbo.checkFramebufferStatus && g_fbo.blitFramebuffer;
    }
    return g_fbo.usable;
}

// Reallocates storage only when the size changes, as when a window goes from 800x600 to 1024x768.
// The renderbuffer and draw-framebuffer bindings are read first and put back, so the renderer's
// own state is untouched. Returns false when the attachment is incomplete, though the new size is
// still recorded.
bool EnsureCopyTarget(int width, int height) {
    if (!LoadFbo()) return false;
    if (g_copyFbo && g_copyWidth == width && g_copyHeight == height) return true;
    if (!g_copyFbo) {
        g_fbo.genFramebuffers(1, &g_copyFbo);
        g_fbo.genRenderbuffers(1, &g_copyColour);
    }
    GLint oldRenderbuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer);
    g_fbo.bindRenderbuffer(GL_RENDERBUFFER, g_copyColour);
    g_fbo.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    g_fbo.bindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRenderbuffer));
    GLint oldDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &oldDraw);
    g_fbo.bindFramebuffer(GL_DRAW_FRAMEBUFFER, g_copyFbo);
    g_fbo.framebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_copyColour);
    const bool complete = g_fbo.checkFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g_fbo.bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(oldDraw));
    g_copyWidth = width;
    g_copyHeight = height;
    g_hasCopy = false;
    return complete;
}

// Blits between the window's back buffer and our copy, leaving the renderer's state as it was. Areas are
// OpenGL's (from the bottom left), as x0, y0, x1, y1.
void Blit(bool toCopy, const GLint from[4], const GLint to[4]) {
    // The blit goes through whatever framebuffers and read and draw buffers are bound, so all four
    // are saved here and put back at the end.
    GLint oldRead = 0, oldDraw = 0, oldReadBuffer = 0, oldDrawBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &oldDraw);
    glGetIntegerv(GL_READ_BUFFER, &oldReadBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &oldDrawBuffer);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    // The scissor test also clips glBlitFramebuffer's target, so a scissor left on by earlier
    // drawing would cut the copy short.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    // Framebuffer 0 is the window. With toCopy the window's back buffer is read into the copy;
    // otherwise the copy's attachment is drawn into the back buffer.
    g_fbo.bindFramebuffer(GL_READ_FRAMEBUFFER, toCopy ? 0 : g_copyFbo);
    g_fbo.bindFramebuffer(GL_DRAW_FRAMEBUFFER, toCopy ? g_copyFbo : 0);
    if (toCopy) {
        glReadBuffer(GL_BACK);
    } else {
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glDrawBuffer(GL_BACK);
    }
    // Equal sizes copy pixel for pixel with nearest filtering, while a stretch, as after a window
    // resize, uses linear filtering.
    const bool sameSize = from[2] - from[0] == to[2] - to[0] && from[3] - from[1] == to[3] - to[1];
    g_fbo.blitFramebuffer(from[0], from[1], from[2], from[3], to[0], to[1], to[2], to[3], GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    g_fbo.bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(oldRead));
    g_fbo.bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(oldDraw));
    glReadBuffer(GLenum(oldReadBuffer));
    glDrawBuffer(GLenum(oldDrawBuffer));
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Drains at most 16 pending errors, so the glGetError check after a read reports only that read's
// errors. The bound stops a context that keeps returning errors from looping here forever.
void ClearErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// OpenGL returns rows bottom up, so they land in a scratch buffer and are copied in reverse to put
// the top row first. With width 2 and height 3, a row is 8 bytes, and output row 0 comes from
// scratch row 2. A pack alignment of 1 keeps rows unpadded for any width.
bool ReadPixels(GLenum buffer, int width, int height, std::vector<uint8_t>& rgba) {
    ClearErrors();
    // Zero-filled first, so a failed read still leaves a buffer of the right size.
    rgba.assign(size_t(width) * height * 4, 0);
    GLint oldReadBuffer = 0, oldAlignment = 0;
    glGetIntegerv(GL_READ_BUFFER, &oldReadBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    glReadBuffer(buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    glReadBuffer(GLenum(oldReadBuffer));
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

// y counts from the top but OpenGL counts from the bottom: with height 600, y 0 reads row 599.
bool ReadBackPixel(int x, int y, int height, uint8_t rgba[4]) {
    ClearErrors();
    GLint oldReadBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &oldReadBuffer);
    glReadBuffer(GL_BACK);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadBuffer(GLenum(oldReadBuffer));
    return glGetError() == GL_NO_ERROR;
}

bool ReadBackBuffer(int width, int height, std::vector<uint8_t>& rgba) {
    return ReadPixels(GL_BACK, width, height, rgba);
}

// Must run before the swap, while the back buffer still holds the frame.
bool SaveCopy(int width, int height) {
    if (!EnsureCopyTarget(width, height)) return false;
    const GLint whole[4] = {0, 0, width, height};
    Blit(true, whole, whole);
    g_hasCopy = true;
    return true;
}

bool RestoreCopy(int windowHeight, const Area& from, const Area& to) {
    if (!g_hasCopy || from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return false;
    // Top-down areas become OpenGL's bottom-up x0, y0, x1, y1. In a copy 600 high, an area at y 10
    // of height 100 spans rows 490 to 590.
    const GLint source[4] = {from.x, g_copyHeight - from.y - from.height, from.x + from.width, g_copyHeight - from.y};
    const GLint target[4] = {to.x, windowHeight - to.y - to.height, to.x + to.width, windowHeight - to.y};
    Blit(false, source, target);
    return true;
}

// The copy is bound for reading only during the read, and the earlier binding is put back. Width
// and height are set even when the read fails.
bool ReadCopy(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!g_hasCopy) return false;
    width = g_copyWidth;
    height = g_copyHeight;
    GLint oldRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
    g_fbo.bindFramebuffer(GL_READ_FRAMEBUFFER, g_copyFbo);
    const bool ok = ReadPixels(GL_COLOR_ATTACHMENT0, width, height, rgba);
    g_fbo.bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(oldRead));
    return ok;
}

bool HasCopy() { return g_hasCopy; }
int CopyWidth() { return g_copyWidth; }
int CopyHeight() { return g_copyHeight; }

}  // namespace i3d::gl
