#pragma once

#include <QString>

// Object names that select a special look from QuorvelStyle.
enum class StyleClass
{
    None = 0,
    HyperlinkButton = 1,
    ModalButton = 2,
    ModalAccentButton = 3,
    StopButton = 4,
    SmallIcon = 5,
    MediumIcon = 6,
    LargeIcon = 7,
    SubSectionLabel = 8,
    SectionLabel = 9,
    TransparentSemiScrollArea = 10,
};

// The object name of a class; empty for None and unknown values.
QString styleClassName(StyleClass styleClass);

// The class an object name selects; None for any other name.
StyleClass styleClassFromName(const QString& name);
