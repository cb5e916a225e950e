// The desktop view: the model's window as a real toolkit window on the X display.
//
// Sizes. The model keeps the outer rectangle of the window, as Windows does, and the program places
// its controls in client coordinates inside it. A window manager here draws its frame outside the
// window we make, so the toolkit window's own (client) area is given the whole outer size, and the
// controls sit at their client coordinates as given: nothing of the layout is cut by a frame.
//
// Input. A click on a button, the Escape key and the close box become queued messages of the model;
// the toolkit never closes or hides the window by itself.
//
// ZENTOR_DESKTOP_REPORT, when set, names a file that the view rewrites after each change with the
// screen report of the simulated screen, its rectangles taken from the real widgets, so that tests
// can compare the window as drawn with the layout.
#include "platform/posix/window_desktop.h"
#include "platform/posix/screen_report.h"
#include "platform/posix/window_view.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat::win {
namespace desktop {

Fl_Color ToFl(const Rgb& rgb) {
    return fl_rgb_color(rgb.r, rgb.g, rgb.b);
}

namespace {

// Faces the program asked for, each given a toolkit slot once; fontconfig picks the nearest
// installed face when the named one is missing.
Fl_Font FaceSlot(const std::wstring& face) {
    // The toolkit keeps a pointer to each name: a deque never moves the names it holds.
    static std::deque<std::pair<std::wstring, std::string>> faces;
    for (size_t i = 0; i < faces.size(); ++i)
        if (EqualsNoCase(faces[i].first, face))
            return static_cast<Fl_Font>(FL_FREE_FONT + i);
    // The leading blank asks for the regular style of the family.
    faces.emplace_back(face, " " + ToUtf8(face));
    const auto slot = static_cast<Fl_Font>(FL_FREE_FONT + faces.size() - 1);
    Fl::set_font(slot, faces.back().second.c_str());
    return slot;
}

} // namespace

Font MessageFont(int dpi) {
    return Font{FL_HELVETICA, static_cast<Fl_Fontsize>(std::lround(9.0 * dpi / 72.0))};
}

Font ResolveFont(const FontRequest& request, int dpi) {
    if (request.messageFont || request.face.empty() || request.cellHeight <= 0)
        return MessageFont(dpi);
    Font font{FaceSlot(request.face), 1};
    // Windows fills the cell height with ascent and descent; find the size whose line does.
    for (int size = request.cellHeight; size > 1; --size) {
        if (fl_height(font.face, size) <= request.cellHeight) {
            font.size = size;
            break;
        }
    }
    return font;
}

std::string DisplayText(const std::wstring& text) {
    std::wstring lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone carriage return moves nothing in a Windows control either.
        if (text[i] != L'\r')
            lines.push_back(text[i]);
    }
    return ToUtf8(lines);
}

} // namespace desktop

namespace {

using desktop::Font;

// The controls take their colours from the handler as they paint, as Windows asks at each paint.
WindowHandler* Handler() {
    const WindowState& window = Window();
    return window.exists ? window.handler : nullptr;
}

// Text drawn as a Windows static control draws it: left-aligned, no word wrap, no prefix or symbol
// interpretation, each line cut at the right edge.
class StaticText : public Fl_Widget {
  public:
    explicit StaticText(int id) : Fl_Widget(0, 0, 1, 1), id_(id) {}
    void SetText(std::string text) {
        text_ = std::move(text);
        redraw();
    }
    void SetFont(const Font& font) {
        font_ = font;
        redraw();
    }
    const Font& CurrentFont() const { return font_; }

  protected:
    void draw() override {
        ControlColours colours;
        if (WindowHandler* handler = Handler())
            colours = handler->OnCtlColor(id_);
        // The brush that the handler returns paints the control's area; otherwise the window's face.
        fl_color(colours.custom ? desktop::ToFl(colours.background) : desktop::ToFl(desktop::kButtonFace));
        fl_rectf(x(), y(), w(), h());
        Fl_Color ink = FL_BLACK;
        if (colours.custom && colours.setText)
            ink = desktop::ToFl(colours.text);
        if (!active_r())
            ink = fl_inactive(ink);
        fl_push_clip(x(), y(), w(), h());
        fl_font(font_.face, font_.size);
        fl_color(ink);
        const int lineHeight = fl_height();
        int baseline = y() + lineHeight - fl_descent();
        size_t start = 0;
        while (start <= text_.size() && baseline - lineHeight < y() + h()) {
            size_t end = text_.find('\n', start);
            if (end == std::string::npos)
                end = text_.size();
            if (end > start)
                fl_draw(text_.c_str() + start, static_cast<int>(end - start), x(), baseline);
            start = end + 1;
            baseline += lineHeight;
        }
        fl_pop_clip();
    }

  private:
    int id_;
    std::string text_;
    Font font_;
};

// The read-only log box; its colours come from the handler like those of a static control.
class LogBox : public Fl_Text_Display {
  public:
    explicit LogBox(int id) : Fl_Text_Display(0, 0, 1, 1), id_(id) {}

  protected:
    void draw() override {
        ControlColours colours;
        if (WindowHandler* handler = Handler())
            colours = handler->OnCtlColor(id_);
        const Fl_Color background = desktop::ToFl(colours.custom ? colours.background : desktop::kButtonFace);
        const Fl_Color ink = colours.custom && colours.setText ? desktop::ToFl(colours.text) : FL_BLACK;
        if (color() != background || textcolor() != ink) {
            color(background);
            textcolor(ink);
            damage(FL_DAMAGE_ALL);
        }
        Fl_Text_Display::draw();
    }

  private:
    int id_;
};

struct DesktopControl {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    // The buffer outlives the box that shows it.
    std::unique_ptr<Fl_Text_Buffer> buffer;
    std::unique_ptr<Fl_Widget> widget;
    std::string shownText; // what the widget holds, so an unchanged text is not set again
    Font font;
};

// The top-level window. Escape and the close box become the model's messages; the toolkit's own
// answer to both, hiding the window, never happens.
class TopWindow : public Fl_Double_Window {
  public:
    TopWindow() : Fl_Double_Window(0, 0, 1, 1) {
        end();
        color(desktop::ToFl(desktop::kButtonFace));
        callback(OnCloseBox);
    }

    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
            Post({InputMessage::Kind::Char, 0, 27});
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }

  private:
    static void OnCloseBox(Fl_Widget*, void*) {
        // The toolkit also calls here for an Escape that no widget took.
        if ((Fl::event() == FL_SHORTCUT || Fl::event() == FL_KEYBOARD) && Fl::event_key() == FL_Escape)
            Post({InputMessage::Kind::Char, 0, 27});
        else
            Post({InputMessage::Kind::Close, 0, 0});
    }
};

void OnButton(Fl_Widget*, long id) {
    Post({InputMessage::Kind::Command, static_cast<int>(id), 0});
}

// The toolkit reads "@" in a button label as the start of a symbol; "@@" is a plain one.
std::string ButtonLabel(const std::string& text) {
    std::string label;
    for (char c : text) {
        label.push_back(c);
        if (c == '@')
            label.push_back('@');
    }
    return label;
}

// machine.ini [Screen] Dpi=N gives the simulated PC's DPI to a desktop too, so that the larger
// layouts can be looked at on any display; Headless=1 belongs to the simulated screen.
std::optional<int> MachineDpi() {
    const std::wstring text = sim::MachineText();
    const auto value = ProfileLookup(text, L"Screen", L"Dpi");
    if (!value)
        return std::nullopt;
    const int dpi = ProfileParseInt(*value, 0);
    if (dpi < 24 || dpi > 1200)
        return std::nullopt;
    return dpi;
}

int DisplayDpi() {
    if (const auto machine = MachineDpi())
        return *machine;
    if (const auto declared = desktop::DeclaredDpi())
        return *declared;
    // The screen's size in millimetres gives a physical DPI (101.6, 139.7); Windows reports the
    // logical DPI of its scaling steps of 25 %, so the nearest step stands for it.
    float h = 0;
    float v = 0;
    Fl::screen_dpi(h, v);
    if (h < 24 || h > 1200)
        return 96;
    return std::max(96, static_cast<int>(std::lround(h / 24.0)) * 24);
}

class DesktopView : public View {
  public:
    DesktopView() : dpi_(DisplayDpi()) {
        Fl::scheme("gtk+");
        Fl::background(desktop::kButtonFace.r, desktop::kButtonFace.g, desktop::kButtonFace.b);
        Fl::visible_focus(1);
        if (const char* report = std::getenv("ZENTOR_DESKTOP_REPORT"))
            reportPath_ = report;
    }

    int Dpi() override { return dpi_; }

    Rect WorkArea() override {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        Fl::screen_work_area(x, y, w, h, 0);
        return Rect{x, y, x + w, y + h};
    }

    bool CreateMainWindow(const WindowState& window) override {
        if (window_)
            return false;
        window_ = std::make_unique<TopWindow>();
        WindowChanged(window);
        return true;
    }

    bool CreateControl(const WindowState& window, const ControlState& control) override {
        if (!window_ || controls_.count(control.id))
            return false;
        DesktopControl& made = controls_[control.id];
        made.id = control.id;
        made.kind = control.kind;
        made.font = desktop::MessageFont(dpi_);
        switch (control.kind) {
        case ControlKind::Static:
            made.widget = std::make_unique<StaticText>(control.id);
            break;
        case ControlKind::Button: {
            auto button = std::make_unique<Fl_Button>(0, 0, 1, 1);
            button->callback(OnButton, static_cast<long>(control.id));
            made.widget = std::move(button);
            break;
        }
        case ControlKind::Edit: {
            made.buffer = std::make_unique<Fl_Text_Buffer>();
            auto box = std::make_unique<LogBox>(control.id);
            box->buffer(made.buffer.get());
            box->box(FL_BORDER_BOX);
            // A multi-line edit box without horizontal scrolling wraps its lines at its edge.
            box->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
            box->scrollbar_width(static_cast<int>(std::lround(17.0 * dpi_ / 96.0)));
            box->scrollbar_align(FL_ALIGN_RIGHT);
            made.widget = std::move(box);
            break;
        }
        case ControlKind::Progress: {
            auto bar = std::make_unique<Fl_Progress>(0, 0, 1, 1);
            bar->box(FL_BORDER_BOX);
            bar->color(fl_rgb_color(230, 230, 230));
            bar->selection_color(fl_rgb_color(6, 176, 37));
            made.widget = std::move(bar);
            break;
        }
        }
        window_->add(made.widget.get());
        ControlChanged(window, control);
        return true;
    }

    void WindowChanged(const WindowState& window) override {
        if (!window_)
            return;
        const std::string title = ToUtf8(window.title);
        if (!window_->label() || title != window_->label())
            window_->copy_label(title.c_str());
        const Rect& r = window.rect;
        const int w = std::max(1, r.Width());
        const int h = std::max(1, r.Height());
        if (window_->x() != r.left || window_->y() != r.top || window_->w() != w || window_->h() != h) {
            window_->resize(r.left, r.top, w, h);
            // Not resizable: the frame offers no sizing.
            window_->size_range(w, h, w, h);
        }
        if (window.visible && !window_->shown()) {
            window_->show();
            Fl::flush();
        } else if (window.visible && !window_->visible()) {
            window_->show();
        } else if (!window.visible && window_->shown()) {
            window_->hide();
        }
        dirty_ = true;
    }

    void ControlChanged(const WindowState&, const ControlState& control) override {
        auto found = controls_.find(control.id);
        if (found == controls_.end())
            return;
        DesktopControl& made = found->second;
        Fl_Widget& widget = *made.widget;
        const Rect& r = control.rect;
        if (widget.x() != r.left || widget.y() != r.top || widget.w() != r.Width() ||
            widget.h() != r.Height()) {
            widget.resize(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
            window_->redraw();
        }
        if (control.font)
            made.font = desktop::ResolveFont(*control.font, dpi_);
        const bool textChanged = ApplyText(made, control);
        ApplyFont(made);
        if (control.kind == ControlKind::Progress) {
            auto& bar = static_cast<Fl_Progress&>(widget);
            const int lower = std::min(control.lower, control.upper);
            const int upper = std::max(control.lower, control.upper);
            bar.minimum(static_cast<float>(lower));
            bar.maximum(static_cast<float>(upper == lower ? lower + 1 : upper));
            bar.value(static_cast<float>(std::clamp(control.position, lower, upper)));
        }
        if (control.enabled != (widget.active() != 0))
            control.enabled ? widget.activate() : widget.deactivate();
        if (control.visible != (widget.visible() != 0))
            control.visible ? widget.show() : widget.hide();
        if (textChanged)
            widget.redraw();
        dirty_ = true;
    }

    void ScrollToBottom(const WindowState&, const ControlState& control) override {
        auto found = controls_.find(control.id);
        if (found == controls_.end() || found->second.kind != ControlKind::Edit)
            return;
        auto& box = static_cast<LogBox&>(*found->second.widget);
        box.insert_position(found->second.buffer->length());
        box.show_insert_position();
        dirty_ = true;
    }

    void Poll() override {
        Fl::check();
        if (dirty_ && !reportPath_.empty())
            WriteReport();
        dirty_ = false;
    }

    int InputFd() override { return desktop::DisplayFd(); }
    std::optional<uint32_t> NextDueMs() override { return std::nullopt; }
    // A person may still click or close: the wait on the display goes on.
    void Idle() override {}

    MessageBoxAnswer MessageBox(const WindowState&, const std::wstring& text, const std::wstring& caption,
                                MessageBoxIcon icon, MessageBoxButtons buttons, bool owned) override {
        const Fl_Window* owner = owned && window_ && window_->shown() ? window_.get() : nullptr;
        box_ = ShownBox{caption, text, icon, buttons};
        dirty_ = true;
        Poll();
        const MessageBoxAnswer answer =
            desktop::RunMessageBox(desktop::DisplayText(text), ToUtf8(caption), icon, buttons, owner, dpi_);
        box_.reset();
        dirty_ = true;
        return answer;
    }

  private:
    bool ApplyText(DesktopControl& made, const ControlState& control) {
        if (control.kind == ControlKind::Progress)
            return false;
        std::string shown = control.kind == ControlKind::Button ? ButtonLabel(ToUtf8(control.text))
                                                                : desktop::DisplayText(control.text);
        if (shown == made.shownText && (made.kind != ControlKind::Button || made.widget->label()))
            return false;
        // The log only grows between clears: the box takes the new lines instead of all of it.
        const bool grown = made.kind == ControlKind::Edit && !made.shownText.empty() &&
                           shown.size() > made.shownText.size() && shown.starts_with(made.shownText);
        const size_t before = made.shownText.size();
        made.shownText = std::move(shown);
        switch (made.kind) {
        case ControlKind::Static:
            static_cast<StaticText&>(*made.widget).SetText(made.shownText);
            break;
        case ControlKind::Button:
            made.widget->copy_label(made.shownText.c_str());
            break;
        case ControlKind::Edit:
            if (grown)
                made.buffer->append(made.shownText.c_str() + before);
            else
                made.buffer->text(made.shownText.c_str());
            break;
        case ControlKind::Progress:
            break;
        }
        return true;
    }

    void ApplyFont(DesktopControl& made) {
        switch (made.kind) {
        case ControlKind::Static:
            static_cast<StaticText&>(*made.widget).SetFont(made.font);
            break;
        case ControlKind::Button:
            made.widget->labelfont(made.font.face);
            made.widget->labelsize(made.font.size);
            break;
        case ControlKind::Edit: {
            auto& box = static_cast<LogBox&>(*made.widget);
            if (box.textfont() != made.font.face || box.textsize() != made.font.size) {
                box.textfont(made.font.face);
                box.textsize(made.font.size);
                box.redraw();
            }
            break;
        }
        case ControlKind::Progress:
            break;
        }
    }

    // The screen report of the simulated screen, with the window's and the controls' rectangles as
    // the toolkit holds them.
    void WriteReport() {
        WindowState shown = Window();
        if (window_) {
            shown.rect =
                Rect{window_->x(), window_->y(), window_->x() + window_->w(), window_->y() + window_->h()};
            shown.visible = window_->shown() && window_->visible();
        }
        for (ControlState& control : shown.controls) {
            auto found = controls_.find(control.id);
            if (found == controls_.end())
                continue;
            const Fl_Widget& widget = *found->second.widget;
            control.rect = Rect{widget.x(), widget.y(), widget.x() + widget.w(), widget.y() + widget.h()};
            control.enabled = widget.active() != 0;
            control.visible = widget.visible() != 0;
        }
        ReportContext context;
        context.reason = "desktop";
        context.dpi = dpi_;
        context.box = box_;
        std::string text = ScreenReport(shown, context);
        text += "[Desktop]\n";
        for (const auto& [id, made] : controls_)
            text += "Font." + std::to_string(id) + "=" + Fl::get_font_name(made.font.face) + "/" +
                    std::to_string(made.font.size) + "\n";
        // Written aside and renamed, so that a reader never sees half a report.
        const std::string temporary = reportPath_ + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out)
                return;
        }
        std::rename(temporary.c_str(), reportPath_.c_str());
    }

    int dpi_;
    std::string reportPath_;
    bool dirty_ = true;
    std::optional<ShownBox> box_;
    // The window outlives its controls: each control leaves the window as it goes.
    std::unique_ptr<TopWindow> window_;
    std::map<int, DesktopControl> controls_;
};

} // namespace

std::unique_ptr<View> MakeDesktopView() {
    if (!desktop::OpenDisplay())
        return nullptr;
    return std::make_unique<DesktopView>();
}

} // namespace plat::win
