/*
 * Backs the program's raster surfaces with GDI where it can. DibImage is a 32-bit top-down DIB
 * section with its own memory DC. Win32Pictures::Load decodes a bitmap or picture resource into
 * one and registers it with Win32Gdi by the address of its first row. Win32Gdi's BitBlt and Line
 * draw with GDI when the surfaces map to registered images of their current size; otherwise they
 * flush GDI and use the raster code. GdiText draws text white on black into a temporary DIB, turns
 * brightness into alpha, and caches the result.
 */
#include "platform/win32/win32_graphics.h"

#include <olectl.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/win32_text.h"
#include "runtime/failure.h"
#include "runtime/resources.h"

namespace lumaris::win32_backend {

// Negative sizes become 0, and a zero size returns before any bitmap or DC is created.
DibImage::DibImage(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (width_ == 0 || height_ == 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down, as the program's pictures
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel each row is exactly width_ pixels with no padding, which the row
    // arithmetic in Render relies on.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    // When either creation fails, bits_ is not set; the destructor frees whichever part was made.
    if (bitmap_ == nullptr || dc_ == nullptr) return;
    // The DC's original bitmap is kept so the destructor can select it back before deleting the
    // DC.
    previous_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
}

DibImage::~DibImage() {
    if (dc_ != nullptr) {
        if (previous_ != nullptr) SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
}

// Images are found by the address of the surface's first row, which is the DIB's memory when the
// surface is attached to it.
void Win32Gdi::know(const Surface& surface, const DibImage& image) {
    if (image.valid()) images_[surface.row(0)] = &image;
}

// Removes every entry that points at this image; otherwise dcOf could still return this image's
// DC.
void Win32Gdi::forget(const DibImage& image) {
    for (auto it = images_.begin(); it != images_.end();) {
        it = it->second == &image ? images_.erase(it) : std::next(it);
    }
}

HDC Win32Gdi::dcOf(const Surface& surface) const {
    if (!surface.attached()) return nullptr;
    const auto found = images_.find(surface.row(0));
    if (found == images_.end()) return nullptr;
    const DibImage& image = *found->second;
    // The surface must still have the image's size (a resize leaves it).
    return image.width() == surface.width() && image.height() == surface.height() ? image.dc() : nullptr;
}

std::int32_t Win32Gdi::BitBlt(Surface& dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                              const Surface& src, std::int32_t sx, std::int32_t sy, std::uint32_t rop) {
    // GDI is used only when both surfaces are registered images that still have their registered
    // size.
    const HDC to = dcOf(dst), from = dcOf(src);
    if (to == nullptr || from == nullptr) {
        GdiFlush();  // the raster code touches the pixels GDI may still owe
        return blit(dst, x, y, w, h, src, sx, sy, rop);
    }
    // On the GDI path only the three copy operations are done; any other raster operation returns
    // 0 without drawing.
    if (rop != Rop::SrcCopy && rop != Rop::SrcAnd && rop != Rop::SrcPaint) return 0;
    CopyArea area;
    // clipCopy trims the area to both surfaces; when nothing is left to copy, the call counts as
    // success.
    if (!clipCopy(dst, x, y, w, h, src, sx, sy, area)) return 1;
    // Damage is marked for the clipped area only.
    dst.markDamaged(PixelRect{area.x, area.y, area.x + area.width, area.y + area.height});
    return ::BitBlt(to, area.x, area.y, area.width, area.height, from, area.sx, area.sy, rop) != 0 ? 1 : 0;
}

void Win32Gdi::Line(Surface& dst, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::uint32_t color) {
    const HDC dc = dcOf(dst);
    if (dc == nullptr) {
        GdiFlush();
        drawLine(dst, x1, y1, x2, y2, color);
        return;
    }
    // Damage is the line's bounding box with both ends included, hence the +1. A line from (2,5)
    // to (7,3) marks the rectangle 2,3 to 8,6.
    dst.markDamaged(PixelRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
    const COLORREF ref = colorRef(color);
    // The pen is cached and remade only when the colour changes.
    if (pen_ == nullptr || penColor_ != ref) {
        if (pen_ != nullptr) DeleteObject(pen_);
        pen_ = CreatePen(PS_SOLID, 1, ref);
        penColor_ = ref;
    }
    const HGDIOBJ previous = SelectObject(dc, pen_);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // A pen leaves out the last point; the line has both ends.
    SetPixelV(dc, x2, y2, ref);
    SelectObject(dc, previous);
}

// GdiFlush comes first, so no pending GDI drawing lands on the surface after it is cleared.
void Win32Gdi::ClearPicture(Surface& surface) {
    GdiFlush();
    surface.clear();
}

namespace {

// A picture of another format (the preview's GIF) decoded by the system's
// picture loader, as a bitmap of the caller's (null when it cannot be read).
HBITMAP decodePicture(std::span<const std::uint8_t> bytes) {
    // The bytes are copied into movable global memory because CreateStreamOnHGlobal needs an
    // HGLOBAL. TRUE hands that memory to the stream, which frees it on its last release.
    if (bytes.empty()) return nullptr;
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (memory == nullptr) return nullptr;
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
        GlobalFree(memory);
        return nullptr;
    }
    IPicture* picture = nullptr;
    const HRESULT loaded = OleLoadPicture(stream, static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                                          reinterpret_cast<void**>(&picture));
    // The stream is released as soon as the picture is loaded.
    stream->Release();
    if (loaded != S_OK || picture == nullptr) return nullptr;
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    HBITMAP copy = nullptr;
    // Only a bitmap picture is used; any other picture type gives null.
    if (picture->get_Type(&type) == S_OK && type == PICTYPE_BITMAP && picture->get_Handle(&handle) == S_OK) {
        // The picture owns its bitmap: keep a copy past its release.
        copy = static_cast<HBITMAP>(CopyImage(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), IMAGE_BITMAP,
                                              0, 0, LR_CREATEDIBSECTION));
    }
    picture->Release();
    return copy;
}

}  // namespace

// Tries a bitmap resource of this name first, then decodes the bytes findResource gives for
// kPictureType. Throws when neither gives a bitmap.
Surface Win32Pictures::Load(const std::string& name, std::uint32_t background) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    auto* loaded = static_cast<HBITMAP>(LoadImageA(instance, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (loaded == nullptr) loaded = decodePicture(findResource(kPictureType, name));
    if (loaded == nullptr) throw Failure(failures::kFileNotFound, "Picture '" + name + "' not found");
    BITMAP size{};
    GetObjectA(loaded, sizeof(size), &size);
    auto image = std::make_unique<DibImage>(size.bmWidth, size.bmHeight);
    // The DIB could not be made, for example because the picture has no size.
    if (!image->valid()) {
        DeleteObject(loaded);
        throw Failure(failures::kOutOfMemory, "Out of memory");
    }
    Surface picture(name, size.bmWidth, size.bmHeight, background);
    picture.attach(image->bits(), true);
    // GDI converts the stored colours (8-bit with a palette) to 32 bits.
    const HDC source = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(source, loaded);
    ::BitBlt(image->dc(), 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(loaded);
    // Completes the blit before the pixels are used through the surface.
    GdiFlush();
    picture.takeDamage();
    // Registers the image for GDI drawing. images_ keeps the DIB alive as long as this object,
    // since the surface's pixels live in it.
    gdi_.know(picture, *image);
    images_.push_back(std::move(image));
    return picture;
}

GdiText::GdiText() : dc_(CreateCompatibleDC(nullptr)) {}

GdiText::~GdiText() {
    for (const Font& f : fonts_) DeleteObject(f.handle);
    if (dc_ != nullptr) DeleteDC(dc_);
}

// Fonts are made once for each size and weight, and kept until the object is destroyed.
HFONT GdiText::font(int size, bool bold) {
    for (const Font& f : fonts_) {
        if (f.size == size && f.bold == bold) return f.handle;
    }
    const HFONT handle = CreateFontA(-size, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
    fonts_.push_back(Font{size, bold, handle});
    return handle;
}

const Surface* GdiText::Render(const std::string& text, std::uint32_t color, int size, bool bold, int wrapWidth,
                               bool centred) {
    // The cache is keyed on the text as given, before carriage returns are removed.
    if (const Surface* kept = cache_.find(text, color, size, bold, wrapWidth, centred)) return kept;
    std::string line;
    for (char c : text) {
        if (c != '\r') line += c;
    }
    // Text that is empty, or holds only carriage returns, gives null and is not cached.
    if (line.empty()) return nullptr;
    const HGDIOBJ previousFont = SelectObject(dc_, font(size, bold));
    // DT_NOPREFIX keeps "&" literal. A positive wrap width breaks words at that width; otherwise
    // the text stays on one line.
    UINT format = DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | (centred ? DT_CENTER : DT_LEFT);
    RECT bounds{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
    const std::wstring wide = widen(line);
    // DT_CALCRECT only measures. It sets bounds to the text's extent on one line, or the height of
    // the text wrapped at the fixed width.
    DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &bounds, format | DT_CALCRECT);
    // A wrapped canvas always spans the whole wrap width, so centring uses that width.
    if (wrapWidth > 0) bounds.right = wrapWidth;
    DibImage canvas(bounds.right, bounds.bottom);
    Surface pixels("text", canvas.width(), canvas.height());
    if (canvas.valid()) {
        const HGDIOBJ canvasFont = SelectObject(canvas.dc(), font(size, bold));
        SetBkMode(canvas.dc(), TRANSPARENT);
        SetTextColor(canvas.dc(), RGB(255, 255, 255));
        DrawTextW(canvas.dc(), wide.c_str(), static_cast<int>(wide.size()), &bounds, format);
        SelectObject(canvas.dc(), canvasFont);
        GdiFlush();
        // White on black: the brightness of a pixel is how much the text
        // covers it.
        for (int y = 0; y < canvas.height(); ++y) {
            const std::uint32_t* from = canvas.bits() + static_cast<std::size_t>(y) * canvas.width();
            std::uint32_t* to = pixels.row(y);
            for (int x = 0; x < canvas.width(); ++x) {
                const std::uint32_t p = from[x];
                // Coverage is the brightest channel. A canvas pixel 0x00406080 gives 0x80, and
                // with colour 0x00FF0000 the result is 0x80FF0000: the caller's colour with
                // coverage as alpha.
                const std::uint32_t coverage = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
                to[x] = (coverage << 24) | (color & 0xFFFFFF);
            }
        }
    }
    SelectObject(dc_, previousFont);
    // The surface is moved into the cache, and the cached one is returned.
    return cache_.keep(TextCache::Key{text, color, size, bold, wrapWidth, centred}, std::move(pixels));
}

}  // namespace lumaris::win32_backend
