/*
 * Resolves icons by short name. A lookup installed through setIconLookup takes over completely.
 * Otherwise a fixed table maps each known name to a theme icon, falling back to a widget-style
 * standard icon. Unknown names give a null icon.
 */
#include "iconlookup.h"

#include <QApplication>
#include <QStyle>

namespace {

IconLookup& installedLookup()
{
    // Created on first use and shared by setIconLookup and lookupIcon.
    static IconLookup lookup;
    return lookup;
}

QIcon plainIcon(const QString& name)
{
    struct Entry
    {
        const char* name;
        const char* themeName;
        QStyle::StandardPixmap pixmap;
    };
    // SP_CustomBase marks an entry with no standard pixmap, such as "trim", which then relies on
    // the theme alone.
    static const Entry entries[] = {
        {"play", "media-playback-start", QStyle::SP_MediaPlay},
        {"pause", "media-playback-pause", QStyle::SP_MediaPause},
        {"stop", "media-playback-stop", QStyle::SP_MediaStop},
        {"fast_forward", "media-seek-forward", QStyle::SP_MediaSeekForward},
        {"rewind", "media-seek-backward", QStyle::SP_MediaSeekBackward},
        {"undo", "edit-undo", QStyle::SP_ArrowBack},
        {"redo", "edit-redo", QStyle::SP_ArrowForward},
        {"commit", "dialog-ok-apply", QStyle::SP_DialogApplyButton},
        {"cancel", "dialog-cancel", QStyle::SP_DialogCancelButton},
        {"trim", "edit-cut", QStyle::SP_CustomBase},
    };
    // Standard pixmaps need a widget style, which exists only under QApplication.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const Entry& entry : entries) {
        if (name != QLatin1String(entry.name))
            continue;
        QIcon fallback;
        if (app && entry.pixmap != QStyle::SP_CustomBase)
            fallback = QApplication::style()->standardIcon(entry.pixmap);
        return QIcon::fromTheme(QLatin1String(entry.themeName), fallback);
    }
    return QIcon();
}

} // namespace

void setIconLookup(IconLookup lookup)
{
    installedLookup() = std::move(lookup);
}

QIcon lookupIcon(const QString& name)
{
    const IconLookup& lookup = installedLookup();
    // A lookup that tests false, such as an empty one, falls back to the table.
    return lookup ? lookup(name) : plainIcon(name);
}
