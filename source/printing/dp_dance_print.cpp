// The dance's score pages, drawn for printing and for the print preview alike.
#include "dp_dance_print.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "ky_key_interp.h"
#include "kyd_key_frame_draw.h"
#include "pl_presenters.h"
#include "pt_print.h"
#include "sf_stage_floor.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "tv_dates.h"

namespace {

DP_DANCE_PRINT_TYPE* print_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // This is a view of the record's own block, not a copy: writes through it, such as the row
    // height set in dp_dance_print_page, change the dance's record.
    return reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
}

// The sum of the three serves as the height of a text line, and a alone as the distance from a
// line's top to the baseline given to text_at.
struct Metrics {
    int16_t a = 0, d = 0, l = 0;
};

// Reads the text settings current at the call, so it has to be called again after a size change
// before text in the new size is placed.
Metrics metrics()
{
    Metrics m;
    gm_text_info_get(&m.a, &m.d, &m.l);
    return m;
}

void text_at(int16_t h, int16_t v, const std::string& text)
{
    gm_2d_move_to(h, v);
    // The drawing call gets the buffer of a private copy, so the caller's string cannot be altered
    // through it.
    std::string copy = text;
    gm_2d_str_draw(copy.data());
}

int16_t width_of(const std::string& text)
{
    std::string copy = text;
    return gm_2d_str_measure_f(copy.data());
}

void line(int16_t h1, int16_t v1, int16_t h2, int16_t v2)
{
    gm_2d_move_to(h1, v1);
    gm_2d_line_to(h2, v2);
}

std::string indexed(int16_t list, int16_t index)
{
    char text[256] = "";
    st_indexed_str_get_f(list, index, text);
    return text;
}

template <typename... Args>
std::string formatted(int16_t index, const char* kinds, Args... args)
{
    char format[256] = "";
    // The format comes from a string list, so kinds must name the argument types in the order they
    // are passed, such as "long" for long(page + 1). Without a format the result is empty and that
    // part of the page stays blank. Longer text is cut at 511 characters.
    if (!st_format_indexed_str_get_f(DP_STR_LIST_HEADER, index, format, kinds)) return std::string();
    char text[512];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool rects_meet(const gm_2d_rect_type& a, const gm_2d_rect_type& b)
{
    // The comparisons are strict, so rectangles that only share an edge, one ending at 100 and the
    // other starting there, do not meet.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void dancer_color(DR_DANCER_INFO_TYPE_STRUCT* info)
{
    GM_COLOR_TYPE colour = info->normal_color;
    gm_color_rgb_foreground_set(&colour);
}

struct Floor {
    float width = 1, depth = 1;
};

// A missing floor record or a stored size of 0 or less leaves the default of 1, because the
// callers divide by width and by depth.
Floor floor_of(int32_t document)
{
    Floor f;
    if (DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document)) {
        const auto* s = reinterpret_cast<const SF_STAGE_FLOOR_TYPE*>(*floor);
        if (s->stage_width > 0) f.width = s->stage_width;
        if (s->stage_depth > 0) f.depth = s->stage_depth;
    }
    return f;
}

// The location and the turn of a dancer at a frame: whether each is a key there.
struct Place {
    float xz[2] = {0, 0};
    uint16_t turn = 0;
    bool location_key = false, turn_key = false;
};

Place place_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    // A dancer without one of the two arrays keeps zero for that part and no key flag. Only a
    // result of 2 marks the frame as a key; the value is used for other frames too, since the
    // floor plans show a letter in every column.
    Place p;
    if (DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS))
        p.location_key = ky_key_frame_interp_get_f(a, frame, reinterpret_cast<char*>(p.xz), int32_t(sizeof p.xz),
                                                   ky_key_frame_interp_function_location_f, nullptr) == 2;
    if (DT_DATA_HEADER_TYPE_STRUCT** a = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS))
        p.turn_key = ky_key_frame_interp_get_f(a, frame, reinterpret_cast<char*>(&p.turn), int32_t(sizeof p.turn),
                                               ky_key_frame_interp_function_turn_f, nullptr) == 2;
    return p;
}

// Minutes and seconds of a frame at a rate in frames per minute.
std::string time_of(int32_t frame, int32_t rate)
{
    // Counts in tenths of a second, with the rate held to at least 1 to avoid dividing by zero.
    // Frame 2000 at 1440 frames a minute gives 833 tenths, so 1 minute and 83 - 60 = 23 seconds,
    // printed as 1:23.
    const long t = long(frame) * 600 / std::max<int32_t>(1, rate);
    const long minutes = t / 600, seconds = t / 10 - minutes * 60;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, seconds);
    return text;
}

// Draws one dancer's path over the whole dance, below the header that dp_dance_print_page has
// already drawn. The result is false on every way out, so a dancer without a record leaves a page
// with no path but does not end the run of pages.
bool path_page(int32_t document, DP_DANCE_PRINT_TYPE* p, int32_t j, int32_t last_frame, gm_2d_rect_type area)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, j);
    if (!dancer) return false;
    DT_DATA_HEADER_TYPE_STRUCT** info_record = dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO);
    if (!info_record) return false;
    auto* info = reinterpret_cast<DR_DANCER_INFO_TYPE_STRUCT*>(*info_record);
    const Floor floor = floor_of(document);
    Metrics m = metrics();
    text_at(area.left, int16_t(area.top + m.a),
            formatted(3, "double,double,double,double", double(floor.width), double(floor.depth),
                      double(floor.width) * 3.3, double(floor.depth) * 3.3));
    gm_text_size_set(p->font_size_title);
    m = metrics();
    const std::string name(info->dancer_name, strnlen(info->dancer_name, sizeof info->dancer_name));
    text_at(int16_t((area.left + area.right - width_of(name)) / 2), int16_t(area.top + m.a), name);
    area.top = int16_t(area.top + m.a + m.d + m.l);
    gm_text_size_set(9);
    // These metrics lower the area by one more line and later give the ascent for the key frame
    // numbers, which are drawn at this same size.
    m = metrics();
    area.top = int16_t(area.top + m.a + m.d + m.l);
    // Fits the stage to the width first and to the height if that is too tall, keeping its
    // proportions. A floor of 10 by 5 in an area 500 wide and 200 high would be 250 high, so it
    // becomes 400 by 200. The rectangle is then centred in what is left of the area.
    int32_t w = area.right - area.left;
    int32_t h = int32_t(w * floor.depth / floor.width);
    if (h > area.bottom - area.top) {
        h = area.bottom - area.top;
        w = int32_t(h * floor.width / floor.depth);
    }
    gm_2d_rect_type stage{int16_t((area.top + area.bottom - h) / 2), int16_t((area.left + area.right - w) / 2), 0, 0};
    stage.bottom = int16_t(stage.top + h);
    stage.right = int16_t(stage.left + w);
    gm_color_foreground_set(1);
    gm_2d_rect_frame(&stage);
    const float scale = float(w) / floor.width;
    // Locations are measured from the middle of the stage, so this point is their origin on the
    // page. The second coordinate is subtracted below because page coordinates grow downwards.
    const int16_t cx = int16_t((stage.left + stage.right) / 2), cy = int16_t((stage.top + stage.bottom) / 2);
    dancer_color(info);
    std::vector<float> keys;
    std::vector<int32_t> frames;
    // Each frame is asked in turn, and only those with a location key become points of the line,
    // joined by straight strokes. The first key just places the pen.
    for (int32_t f = 0; f < last_frame; ++f) {
        const Place at = place_at(dancer, f);
        if (!at.location_key) continue;
        const int16_t x = int16_t(cx + at.xz[0] * scale), y = int16_t(cy - at.xz[1] * scale);
        if (keys.empty()) gm_2d_move_to(x, y);
        else gm_2d_line_to(x, y);
        // Two floats are stored for each entry of frames, the layout that
        // dp_path_key_frame_numbers_draw reads with 2 * i.
        keys.push_back(at.xz[0]);
        keys.push_back(at.xz[1]);
        frames.push_back(f);
    }
    gm_text_style_set(8);
    dancer_color(info);
    gm_color_background_set(0);
    dp_path_key_frame_numbers_draw(keys.data(), frames.data(), int32_t(frames.size()), cx, cy, m.a, scale);
    gm_text_style_set(0);
    gm_color_background_set(0);
    gm_color_foreground_set(1);
    return false;
}

// What the dance stores of its print record, without what every page drawing sets
// again (the row height and the viewing distance) and with a view of 0 read as the
// first view, as the drawing reads it.
std::string stored_settings(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::string image = pt_print_record_image_get(record);
    // The image starts after the common header, so a field's struct offset is reduced by the
    // header's size. A field that the image is too short to hold is skipped.
    constexpr size_t kHeader = sizeof(DT_DATA_HEADER_TYPE_STRUCT);
    const auto zero = [&](size_t offset, size_t size) {
        if (offset + size <= kHeader + image.size()) image.replace(offset - kHeader, size, size, '\0');
    };
    // Drawing a page rewrites these two fields, so comparing them could mark a dance as changed
    // merely because it was printed. The same holds for a view of 0, which drawing turns into 1.
    zero(offsetof(DP_DANCE_PRINT_TYPE, cell_height), 2);
    zero(offsetof(DP_DANCE_PRINT_TYPE, zoom), 2);
    const size_t view = offsetof(DP_DANCE_PRINT_TYPE, view) - kHeader;
    if (view < image.size() && image[view] == 0) image[view] = 1;
    return image;
}

} // namespace

// Both outputs are set before anything can fail, so a false result still leaves one frame per page
// and no pages.
bool dp_dance_print_layout_get_f(int32_t document, int16_t page_width, int32_t* frames_per_page,
                                 int32_t* frame_pages)
{
    *frames_per_page = 1;
    *frame_pages = 0;
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(document);
    if (!record) return false;
    const DP_DANCE_PRINT_TYPE* p = print_of(record);
    // A column width of 0 or less has no layout; a page narrower than one column still
    // shows one frame a page, so the page count never divides by zero.
    if (p->cell_width <= 0) return false;
    *frames_per_page = std::max<int32_t>(1, (page_width - p->title_width) / p->cell_width);
    // The division rounds up, so a partly filled last page counts. A page 600 wide with a title of
    // 100 and columns of 40 holds 12 frames; 25 frames then need (12 + 25 - 1) / 12 = 3 pages, and
    // 0 frames need none.
    const int32_t last = dn_dance_last_frame_get_f(document);
    *frame_pages = (*frames_per_page + last - 1) / *frames_per_page;
    return true;
}

int32_t dp_dance_print_page_count_get_f(int32_t document, int16_t page_width)
{
    int32_t p = 1, pages = 0;
    // Without a layout the path pages are not counted either, whatever the number of dancers.
    if (!dp_dance_print_layout_get_f(document, page_width, &p, &pages)) return 0;
    return pages + dn_dancer_count_get_f(document);
}

void dp_path_key_frame_numbers_draw(const float* locations, const int32_t* frames, int32_t count, int16_t cx,
                                    int16_t cy, int16_t ascent, float scale)
{
    // A start far away from page positions, so that the first number has no neighbour to overlap.
    int32_t last_h = -2000, last_v = -2000;
    for (int32_t i = 0; i < count; ++i) {
        char number[32];
        dn_dance_frame_number_to_string(frames[i], number);
        const int16_t w = gm_2d_str_measure_f(number);
        // Half the width and half the ascent centre the number on its key, since drawing starts at
        // the left end of the baseline.
        const int32_t h = int32_t(cx - w / 2 + locations[2 * i] * scale);
        const int32_t v = int32_t(cy + ascent / 2 - locations[2 * i + 1] * scale);
        // Compares with the last number drawn, not the last key, so skipped numbers do not push
        // the gap along. With an ascent of 9 and a width of 12, a number 5 to the right and 3 down
        // is skipped, and one 12 to the right is drawn. Earlier numbers are not checked, so a path
        // that crosses itself can still overlap them.
        if (std::abs(v - last_v) < ascent && std::abs(h - last_h) < w) continue;
        gm_2d_move_to(int16_t(h), int16_t(v));
        gm_2d_str_draw(number);
        last_h = h;
        last_v = v;
    }
}

// Works down the page: area.top moves past the title and header, then N moves past the dancer rows
// to the floor plans. Pages below frame_pages show frames, and those after them show one dancer's
// path each. The preview steps the page number upwards until the result is true.
bool dp_dance_print_page(int32_t document, int32_t page, const gm_2d_rect_type* page_rect,
                         const gm_2d_rect_type* update_rect)
{
    gm_2d_rect_type area = *page_rect;
    gm_2d_rect_inset(&area, 1, 1);
    gm_3d_scale_x_y_set(1);
    gm_3d_scale_z_set(1);
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(document);
    if (!record) return false;
    DP_DANCE_PRINT_TYPE* p = print_of(record);
    gm_text_size_set(p->font_size_notes);
    Metrics m = metrics();
    // Rebuilt from body_height on each call, because adding to the stored value would make the
    // rows taller with every page. A body of 40 with two note lines of 12 gives 64, before any
    // room for tall dancers.
    p->cell_height = p->body_height;
    if (p->show_notes) p->cell_height = int16_t(p->cell_height + p->note_lines * (m.a + m.d + m.l));
    int16_t e = 0;
    const int16_t tallest = dn_dance_height_max_get_f(document);
    // Finds the extra height the tallest dancer needs by projecting a point at that height; the
    // absolute value is taken because the projected coordinate may be negative. A view of exactly
    // 2, and a dance without a height, get no extra.
    if (p->view != 2 && tallest != 0) {
        gm_3d_view_origin_set(0, 0, p->zoom);
        gm_3d_point_type top{0, tallest / std::max<int16_t>(1, gm_3d_scale_divisor_x_y), 0};
        gm_2d_point_type projected{};
        gm_3d_to_2d_project(&projected, &top, 1);
        e = int16_t(std::abs(projected.y));
        p->cell_height = int16_t(p->cell_height + e);
    }
    gm_color_foreground_set(1);

    const int32_t n = dn_dancer_count_get_f(document);
    const int32_t last = dn_dance_last_frame_get_f(document);
    int32_t per_page = 1, frame_pages = 0;
    // Without a layout there is nothing to go through, so true ends the caller's loop.
    if (!dp_dance_print_layout_get_f(document, int16_t(page_rect->right - page_rect->left), &per_page, &frame_pages))
        return true;
    const int32_t first = page * per_page;
    // A page outside the update rectangle is not drawn but still tells whether it lies past the
    // end, so a caller can step over it.
    if (!rects_meet(*update_rect, area)) return page >= frame_pages + n;
    if (page >= frame_pages + n) return true;

    // Title and header.
    gm_text_size_set(p->font_size_title);
    gm_text_style_set(1);
    m = metrics();
    char name[256] = "";
    dc_document_name_get(document, name);
    text_at(int16_t((area.left + area.right - width_of(name)) / 2), int16_t(area.top + m.a), name);
    gm_text_style_set(0);
    area.top = int16_t(area.top + m.a + m.d);
    gm_text_size_set(p->font_size_header);
    // Pages count from 0 in the code but from 1 on paper. The rate is kept per minute and shown
    // per second, so 1440 appears as 24.
    const std::string header = formatted(0, "long", long(page + 1)) + "     " + formatted(1, "long", long(last)) +
                               "     " +
                               formatted(2, "double", double(dn_dance_frame_rate_get_f(document)) / 60.0);
    text_at(area.left, int16_t(area.top + m.a), header);
    char date[ST_STRING_SIZE] = "", clock[ST_STRING_SIZE] = "";
    // One clock reading serves both the date and the time, so they cannot fall on either side of
    // midnight.
    const uint32_t now = tv_seconds_now();
    st_time_str_get_f(clock, now, 0);
    st_date_str_get_f(date, now, 2);
    const std::string stamp = std::string(date) + "  " + clock;
    text_at(int16_t(area.right - width_of(stamp)), int16_t(area.top + m.a), stamp);
    area.top = int16_t(area.top + m.a + m.d + m.l + p->body_margin);
    gm_text_size_set(p->font_size_frame_number);
    m = metrics();

    // Path pages share the title and header and leave here. With 3 frame pages, page 4 shows the
    // dancer with index 1.
    if (page >= frame_pages) return path_page(document, p, page - frame_pages, last, area);

    const int16_t x0 = int16_t(area.left + p->title_width);
    const int16_t cw = p->cell_width;
    // Counts the columns to fill: no more than the frames left, the frames of a page, or those
    // starting within the right edge. With 12 frames a page and 25 frames, page 2 starts at frame
    // 24 and has one column.
    int32_t columns = 0;
    while (first + columns < last && columns < per_page && x0 + columns * cw <= area.right) ++columns;
    // The row lines span a full page of columns, even on a last page with fewer frames.
    const int16_t across = int16_t(x0 + per_page * cw);
    // Frame numbers and times.
    int16_t top = area.top;
    int16_t bottom = int16_t(top + m.a + m.d + m.l);
    const int32_t rate = dn_dance_frame_rate_get_f(document);
    for (int32_t k = 0; k < columns; ++k) {
        const int16_t x = int16_t(x0 + k * cw);
        line(int16_t(x - 1), top, int16_t(x - 1), int16_t(bottom - 1));
        char number[32];
        dn_dance_frame_number_to_string(first + k, number);
        text_at(int16_t(x + (cw - gm_2d_str_measure_f(number)) / 2), int16_t(top + m.a), number);
    }
    int16_t row_top = bottom;
    bottom = int16_t(bottom + m.a + m.d + 1);
    for (int32_t k = 0; k < columns; ++k) {
        const int16_t x = int16_t(x0 + k * cw);
        line(int16_t(x - 1), row_top, int16_t(x - 1), int16_t(bottom - 1));
        const std::string t = time_of(first + k, rate);
        const int16_t w = width_of(t);
        // A time as wide as its column or wider starts at the column's left edge in another style,
        // since centring it would begin in the column before.
        if (w >= cw) {
            gm_text_style_set(32);
            text_at(int16_t(x + 1), int16_t(bottom - m.d), t);
            gm_text_style_set(0);
        } else {
            text_at(int16_t(x + (cw - w) / 2), int16_t(bottom - m.d), t);
        }
    }
    int16_t N = bottom;
    // Dancer rows.
    gm_text_size_set(p->font_size_dancer_names);
    m = metrics();
    if (p->view == 0) p->view = 1;
    p->zoom = 4200;
    // This bound is inclusive, as the last frame is last - 1. From frame 24 with 12 a page and 25
    // frames it is min(35, 24) = 24.
    const int32_t last_drawn = std::min(first + per_page - 1, last - 1);
    std::vector<DR_DANCER_INFO_TYPE_STRUCT*> infos;
    for (int32_t j = 0; j < n; ++j) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, j);
        DT_DATA_HEADER_TYPE_STRUCT** info_record =
            dancer ? dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO) : nullptr;
        // The floor plans look up infos by dancer index, so each dancer must have an entry; one
        // without stops this page. False lets the caller go on to the next.
        if (!info_record) return false;
        auto* info = reinterpret_cast<DR_DANCER_INFO_TYPE_STRUCT*>(*info_record);
        infos.push_back(info);
        dancer_color(info);
        gm_text_style_set(1);
        gm_2d_rect_type box{N, area.left, int16_t(N + p->cell_height), int16_t(area.left + p->title_width + 5)};
        gm_2d_rect_inset(&box, 2, 2);
        te_text_box_draw(info->dancer_name, int32_t(strnlen(info->dancer_name, sizeof info->dancer_name)), &box, 0);
        gm_text_style_set(0);
        for (int16_t k = 0; k < 4; ++k) {
            // Each bit of view selects one view: 5 draws views 0 and 2, one band below the other,
            // with N moved down after each.
            if (!(p->view & (1 << k))) continue;
            dancer_color(info);
            ky_key_frame_body_draw(dancer, first, last_drawn, x0, N, cw, p->cell_height,
                                   int16_t(p->body_height + e - 1), p->zoom, k, update_rect,
                                   dr_dancer_height_get_f(dancer), 16, true);
            N = int16_t(N + p->body_height + e);
            gm_color_foreground_set(1);
            text_at(int16_t(area.left + 22), int16_t(N - m.l - 2), indexed(DP_STR_LIST_VIEWS, k));
            gm_pattern_and_line_style_set(23);
            line(x0, N, across, N);
            gm_pattern_and_line_style_set(1);
        }
        gm_color_foreground_set(1);
        if (p->show_notes) {
            ky_key_frame_text_draw(dancer, 33, first, x0, int16_t(N + 1), -1, cw, int16_t(cw - 1),
                                   int16_t(p->cell_height - p->body_height - e), update_rect);
            N = int16_t(N + p->note_lines * (m.a + m.d + m.l) + 3);
        }
        gm_pattern_and_line_style_set(4);
        line(x0, N, across, N);
        gm_pattern_and_line_style_set(1);
    }
    // Floor plans: two rows of boxes, each centred on its column's left edge.
    N = int16_t(N + m.a + m.d + 2);
    gm_text_size_set(p->font_size_location);
    m = metrics();
    const Floor floor = floor_of(document);
    const int16_t fw = int16_t(2 * cw);
    // Keeps the floor's proportions: columns of 40 make a plan 80 wide, and a floor of 10 by 5
    // makes it 40 high.
    const int16_t fh = int16_t(fw * floor.depth / floor.width);
    const float scale = float(fw) / floor.width;
    // A plan is two columns wide, so even columns go in the upper row and odd ones in the lower to
    // keep neighbours apart. With x0 at 100 and columns of 40, column 0 spans 60 to 141 and column
    // 2 starts at 140; the extra 1 lets them share an edge.
    auto box_of = [&](int32_t k) {
        const int16_t left = int16_t(x0 - cw + k * cw);
        const int16_t top = (k % 2 == 0) ? N : int16_t(N + fh);
        return gm_2d_rect_type{top, left, int16_t(top + fh), int16_t(left + fw + 1)};
    };
    for (int32_t j = 0; j < n; ++j) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, j);
        // The length is bounded by the field's size, so a name that fills the field without a
        // closing zero is not read past its end.
        const std::string letter(infos[size_t(j)]->dancer_short_name,
                                 strnlen(infos[size_t(j)]->dancer_short_name, sizeof infos[size_t(j)]->dancer_short_name));
        for (int32_t k = 0; k < columns; ++k) {
            dancer_color(infos[size_t(j)]);
            const Place at = place_at(dancer, first + k);
            // A location key adds 1 and a turn key adds 4, so a frame with both gets 5 and one
            // with neither stays plain. It is set before the letter is measured because the style
            // can change its width.
            gm_text_style_set(int16_t((at.location_key ? 1 : 0) | (at.turn_key ? 4 : 0)));
            const gm_2d_rect_type b = box_of(k);
            const int16_t w = width_of(letter);
            const int16_t h = int16_t(b.left + (fw - w) / 2 + at.xz[0] * scale);
            const int16_t v = int16_t(b.top + (fh + m.a) / 2 - at.xz[1] * scale);
            // The letter faces the dancer's way: turned about its own middle.
            std::string text = letter;
            gm_2d_move_to(h, v);
            // A full circle is 65536 steps, so a turn of 16384 becomes 90 degrees.
            gm_rotated_str_draw(text.data(), int16_t(std::lround(at.turn * 360.0 / 65536.0)), 2,
                                int16_t(v - m.a / 2), int16_t(h + w / 2));
            gm_text_style_set(0);
        }
    }
    gm_text_size_set(p->font_size_frame_number);
    m = metrics();
    gm_color_foreground_set(1);
    gm_pattern_and_line_style_set(4);
    for (int32_t k = 0; k < columns; ++k) {
        gm_2d_rect_type b = box_of(k);
        gm_2d_rect_frame(&b);
        char number[32];
        dn_dance_frame_number_to_string(first + k, number);
        const int16_t x = int16_t(x0 + k * cw);
        // Numbers of even columns go above the upper row and those of odd columns below the lower
        // row, outside the boxes.
        if (k % 2 == 0) text_at(x, int16_t(N - m.d), number);
        else text_at(x, int16_t(N + 2 * fh + m.a + 2), number);
    }
    gm_pattern_and_line_style_set(1);
    gm_color_foreground_set(1);
    return page >= frame_pages + n;
}

uint8_t dp_command_function_print(int16_t, intptr_t, int32_t document, char mode)
{
    if (mode > CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (document < 0 || !dc_document_hndl_get_f(document)) return 0;
    if (mode == CM_MODE_ENABLE) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(document);
    if (!record) return 1;
    // The dance's windows keep what is being edited (a note) before the pages are drawn.
    if (dc_hooks.document_windows_broadcast)
        dc_hooks.document_windows_broadcast(document, DC_WINDOW_MESSAGE_SAVE_DATA);
    pl::PageFormat format;
    pt_mac_print_record_create_f(nullptr, record, &format);
    // Taken after the page format call, so whatever that call stores in the record is not counted
    // as a change made by printing.
    const std::string before = stored_settings(record);
    pt_print_document_f(document, record, dp_dance_print_page);
    // Changed exactly when what the dance stores changed (a page format stored by the
    // print), never because of a cancel or an error.
    if (stored_settings(dp_print_data_get_f(document)) != before) dc_document_changed_set(document);
    return 1;
}
