// Screenshots: the window's image read back, the frame being drawn or, outside a frame, the last one shown.
// The same image is what a modal box is drawn over.
#include <string>
#include <vector>

#include "common/engine/EngineExports.h"
#include "platform/i3d/EngineInternal.h"

using namespace irr;

namespace i3d {
namespace {

bool SaveScreenshot(const char* path) {
    video::IVideoDriver* driver = Driver();
    if (!driver || !path || !*path) return false;
    video::IImage* whole = GrabImage();
    if (!whole) return false;
    // The program's picture at the window's resolution, without the bars beside it.
    const Picture& now = CurrentPicture();
    const Area picture =
        PictureIn(int(whole->getDimension().Width), int(whole->getDimension().Height), now.gameWidth, now.gameHeight)
            .real;
    video::IImage* image = whole;
    if (picture.width != int(whole->getDimension().Width) || picture.height != int(whole->getDimension().Height)) {
        image = driver->createImage(whole->getColorFormat(), core::dimension2du(picture.width, picture.height));
        whole->copyTo(image, core::position2di(0, 0),
                     core::rect<s32>(picture.x, picture.y, picture.x + picture.width, picture.y + picture.height));
        whole->drop();
    }
    // The format follows the name (.png, .bmp, .jpg, ...); any other name gets PNG.
    const std::string target = NormalisedPath(path);
    video::IImageWriter* writer = nullptr;
    for (u32 i = 0; i < driver->getImageWriterCount() && !writer; ++i)
        if (driver->getImageWriter(i)->isAWriteableFileExtension(target.c_str())) writer = driver->getImageWriter(i);
    for (u32 i = 0; i < driver->getImageWriterCount() && !writer; ++i)
        if (driver->getImageWriter(i)->isAWriteableFileExtension("x.png")) writer = driver->getImageWriter(i);
    bool ok = false;
    if (writer) {
        if (io::IWriteFile* file = Device()->getFileSystem()->createAndWriteFile(target.c_str())) {
            ok = writer->writeImage(file, image);
            file->drop();
        }
    }
    image->drop();
    return ok;
}

}  // namespace

video::IImage* GrabImage() {
    video::IVideoDriver* driver = Driver();
    if (!driver) return nullptr;
    if (!UsesOpenGL()) return driver->createScreenShot();
    // Mesa's software rasteriser reads past its buffers once the window is gone: no read-back then (the
    // window's next pump takes the loss as the close).
    if (x11::WindowLostNow()) return nullptr;
    int width = ScreenWidth(), height = ScreenHeight();
    std::vector<uint8_t> rgba;
    bool ok = false;
    if (FramesKeptByCopy() && !InFrame())
        ok = gl::ReadCopy(rgba, width, height);
    else
        ok = gl::ReadBackBuffer(width, height, rgba);
    if (!ok) return nullptr;
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(width, height));
    auto* pixels = static_cast<uint32_t*>(image->lock());
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = &rgba[i * 4];
        pixels[i] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    image->unlock();
    return image;
}

}  // namespace i3d

using namespace i3d;

int I3D_SaveScreenShot(const char* file) { return SaveScreenshot(file) ? 1 : 0; }
