/*
 * Looks up theme colours in one fixed table and builds a full Qt palette from four of them,
 * working out the remaining shades by mixing, lightening and darkening. ThemePalette and
 * ThemeDockColour go through findOrDefault and so yield colours for an unknown name too, while
 * ThemeName answers it with an empty string, which lets a caller tell the two cases apart.
 */
#include "mainwindow/Themes.h"

namespace {
struct TThemeDef {
    const char* name;
    QRgb window;    // window and button faces
    QRgb base;      // edit fields, lists
    QRgb text;      // text on faces and fields
    QRgb highlight; // selection
    QRgb dock;      // menu bar and docks
};

// Face colours follow the looks the theme names stand for: the office families light and neutral,
// the dark ones (Relifer, Spectrum) with light text.
constexpr TThemeDef kThemes[] = {
    {"Default", 0xf0f0f0, 0xffffff, 0x000000, 0x3874d8, 0xe8e8e8},
    {"OfficeXP", 0xf7f6f3, 0xffffff, 0x000000, 0xb6bdd2, 0xefedde},
    {"Roma", 0xede4d4, 0xfffaf0, 0x3a2a1a, 0xb5653a, 0xdccab0},
    {"OfficeC", 0xfbfbfb, 0xffffff, 0x000000, 0xc1d2ee, 0xdcdcdc},
    {"OfficeK", 0xeef0f4, 0xffffff, 0x000000, 0x9fb5d8, 0xd9dde6},
    {"Office11Adaptive", 0xdde9f8, 0xffffff, 0x000000, 0xffd28c, 0xc4daf4},
    {"Nexos2", 0xe4e4e4, 0xffffff, 0x101010, 0x6c8fc8, 0xb0b0b0},
    {"Tristan2", 0xd8dde6, 0xffffff, 0x0a0a0a, 0x5078b4, 0xc2c9d6},
    {"Athen", 0xe9ecef, 0xffffff, 0x1a1a1a, 0x4c7cb8, 0xd4dbe2},
    {"Eos", 0xf4efe6, 0xffffff, 0x202020, 0xd7892b, 0xe5dcc8},
    {"Xito", 0xe6ebe1, 0xffffff, 0x1a1a1a, 0x6f9a48, 0xd2dcc8},
    {"Aluminum", 0xd4d6d8, 0xf4f5f6, 0x101010, 0x7a8ea8, 0xbcc0c4},
    {"Dream", 0xe6eaf4, 0xffffff, 0x101828, 0x6d8cd6, 0xcdd6ee},
    {"Relifer", 0x3c3f45, 0x2a2c30, 0xe8e8e8, 0x4d79b8, 0x2f3237},
    {"Whidbey", 0xf1efe2, 0xffffff, 0x000000, 0xc1d2ee, 0xe5e2d3},
    {"Zezio", 0xeef2ee, 0xffffff, 0x102010, 0x3f9a6a, 0xd6e4d8},
    {"Spectrum11XP", 0x2b3340, 0x1f252e, 0xe6ecf2, 0x2f8fd8, 0x222933},
    {"Miranda", 0xf3e9f1, 0xffffff, 0x2a1028, 0xa5569a, 0xe6d2e2},
    {"MacOSx", 0xececec, 0xffffff, 0x000000, 0x3b86f7, 0xdedede},
};

const TThemeDef* find(const QString& name) {
    for (const TThemeDef& t : kThemes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TThemeDef& findOrDefault(const QString& name) {
    if (const TThemeDef* t = find(name))
        return *t;
    // There is no null check here, so kDefaultTheme has to name a row of kThemes.
    return *find(kDefaultTheme);
}

// Blends linearly from `a` (f = 0) to `b` (f = 1); the result is opaque, as alpha is not carried
// over.
QColor mix(const QColor& a, const QColor& b, double f) {
    return QColor::fromRgbF(a.redF() * (1 - f) + b.redF() * f, a.greenF() * (1 - f) + b.greenF() * f,
                            a.blueF() * (1 - f) + b.blueF() * f);
}
} // namespace

QStringList ThemeNames() {
    QStringList out;
    for (const TThemeDef& t : kThemes)
        out << QString::fromLatin1(t.name);
    return out;
}

QString ThemeName(const QString& name) {
    const TThemeDef* t = find(name.trimmed());
    return t ? QString::fromLatin1(t->name) : QString();
}

QPalette ThemePalette(const QString& name) {
    const TThemeDef& t = findOrDefault(name);
    const QColor window(t.window), base(t.base), text(t.text), highlight(t.highlight);
    // HSL lightness, the mean of the largest and smallest channel: Relifer's 3c3f45 gives about
    // 0.25 and counts as dark, Dream's e6eaf4 gives about 0.93.
    const bool dark = window.lightnessF() < 0.5;
    QPalette p(window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, mix(base, window, 0.5));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    // Tooltips use the theme's text colour, so a dark theme needs a dark tooltip; its light text
    // would vanish on the pale yellow.
    p.setColor(QPalette::ToolTipBase, dark ? window.lighter(130) : QColor(0xffffe1));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, mix(text, base, 0.5));
    p.setColor(QPalette::Highlight, highlight);
    // Default's 3874d8 has a lightness of 0.53 and takes white text, OfficeXP's b6bdd2 has 0.77
    // and takes black.
    p.setColor(QPalette::HighlightedText, highlight.lightnessF() < 0.6 ? Qt::white : Qt::black);
    p.setColor(QPalette::Link, dark ? highlight.lighter(150) : highlight.darker(130));
    // The bevel shades run from lightest to darkest around the window colour. With Default's
    // f0f0f0, both Light and Midlight reach white.
    p.setColor(QPalette::Light, window.lighter(150));
    p.setColor(QPalette::Midlight, window.lighter(115));
    p.setColor(QPalette::Mid, window.darker(130));
    p.setColor(QPalette::Dark, window.darker(160));
    p.setColor(QPalette::Shadow, window.darker(300));
    // setColor without a group writes all groups, so the disabled shades must come after the calls
    // above or be overwritten. Black text on f0f0f0 fades to a grey of 132.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, mix(text, window, 0.55));
    return p;
}

QColor ThemeDockColour(const QString& name) {
    return QColor(findOrDefault(name).dock);
}
