/*
 * Loads a typeface file through FreeType into a drawing-library face, measures it once at 100
 * points and stores its metrics divided down to one point. Font scales these per-point figures,
 * and advance measures text with the same 100-point scaled font and shared options, so measured
 * widths match what is drawn.
 */
#include "Platform/Graphics/FontFace.h"

#include <cstdio>
#include <mutex>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace platform {

namespace {

// Measured at this size and divided down, so that rounding inside the font engine stays small.
constexpr double measuringSize = 100.0;

FT_Library library()
{
    // Started on first use; it stays null when FreeType fails, and load then treats every file as
    // unloadable.
    static FT_Library instance = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0)
            std::fputs("FreeType could not start\n", stderr);
        return created;
    }();
    return instance;
}

}

cairo_font_options_t* Font::Face::options()
{
    // Created once and never freed; with hinting off, advances stay proportional to size, so
    // dividing by 100 gives the per-point width.
    static cairo_font_options_t* shared = [] {
        cairo_font_options_t* created = cairo_font_options_create();
        cairo_font_options_set_antialias(created, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(created, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(created, CAIRO_HINT_METRICS_OFF);
        return created;
    }();
    return shared;
}

std::shared_ptr<const Font::Face> Font::Face::load(const std::string& path)
{
    auto face = std::make_shared<Face>();
    FT_Face ftFace = nullptr;
    static std::mutex loading;
    {
        // Face creation shares the one library handle, so loads are serialised.
        std::lock_guard lock(loading);
        if (!library() || FT_New_Face(library(), path.c_str(), 0, &ftFace) != 0) {
            std::fprintf(stderr, "Font file %s could not be loaded\n", path.c_str());
            // A missing or bad file still yields a usable face, drawn with a generic DejaVu Sans
            // requested by name.
            face->cairoFace = cairo_toy_font_face_create(
                "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        } else {
            face->cairoFace = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
            // One static key serves every face; the destroy callback releases the FreeType face
            // when the drawing library drops its own face.
            static const cairo_user_data_key_t key {};
            // The FreeType face lives as long as the drawing library's face that uses it.
            cairo_font_face_set_user_data(
                face->cairoFace, &key, ftFace, [](void* data) { FT_Done_Face(static_cast<FT_Face>(data)); });
        }
    }
    cairo_matrix_t fontMatrix;
    cairo_matrix_init_scale(&fontMatrix, measuringSize, measuringSize);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    face->measuringFont = cairo_scaled_font_create(face->cairoFace, &fontMatrix, &identity, options());
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(face->measuringFont, &extents);
    face->ascender = extents.ascent / measuringSize;
    // Negated so that the descender is negative below the baseline: a descent of 23.6 at 100
    // points becomes -0.236 per point.
    face->descender = -extents.descent / measuringSize;
    face->lineHeight = extents.height / measuringSize;
    return face;
}

Font::Face::~Face()
{
    cairo_scaled_font_destroy(measuringFont);
    cairo_font_face_destroy(cairoFace);
}

double Font::Face::advance(std::string_view text) const
{
    // Copied so the text is null-terminated for the C call; bytes after an embedded null are not
    // measured.
    std::string terminated(text);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(measuringFont, terminated.c_str(), &extents);
    return extents.x_advance / measuringSize;
}

}
