// Prints where each control of the keypad's stored layout lies in the
// window's client area, a line a control, for the shell tests that click on
// them (keys.sh):   KIND NAME LEFT TOP WIDTH HEIGHT CAPTION
// KIND is Edit, Button, GroupBox or Label; CAPTION is the rest of the line.

#include "app/layout.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace {

const char* kindName(TControlKind kind)
{
    switch (kind) {
    case TControlKind::Edit: return "Edit";
    case TControlKind::Button: return "Button";
    case TControlKind::GroupBox: return "GroupBox";
    case TControlKind::Label: return "Label";
    }
    return "?";
}

} // namespace

int main()
{
    // A parent comes before its children in the table.
    std::map<std::string_view, TRect> at{{std::string_view{}, TRect{0, 0, kForm1Layout.clientWidth, kForm1Layout.clientHeight}}};
    for (const TLayoutItem& item : kForm1Controls) {
        const auto parent = at.find(item.parent);
        if (parent == at.end()) {
            std::fprintf(stderr, "layout-rects: %.*s comes before its parent\n", static_cast<int>(item.name.size()),
                         item.name.data());
            return 1;
        }
        const TRect r{parent->second.left + item.rect.left, parent->second.top + item.rect.top, item.rect.width,
                      item.rect.height};
        at[item.name] = r;
        std::printf("%s %.*s %d %d %d %d %.*s\n", kindName(item.kind), static_cast<int>(item.name.size()),
                    item.name.data(), r.left, r.top, r.width, r.height, static_cast<int>(item.caption.size()),
                    item.caption.data());
    }
    return 0;
}
