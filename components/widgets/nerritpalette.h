// NerritPalette: the palette loader, which reads a theme's "palette.csv" for both programs' styles.
#pragma once

#include <QColor>
#include <QMetaEnum>
#include <QPalette>
#include <QString>

#include <array>
#include <optional>
#include <type_traits>
#include <vector>

// Reads a theme's "palette.csv". Lines split at ", " (a comma and one white-space character):
//   "#0080FF, accent"          defines the named colour "accent" (first definition wins)
//   "# text"                   a comment
//   "Outline, accent"          a role colour for all groups
//   "Outline, accent, #808080" ... and a third part for the Disabled group only
// A role is either one of the program's own roles (see NerritPalette) or a QPalette role.
// Not thread-safe; used on the GUI thread while a style is built.
class NerritPaletteBase
{
public:
    NerritPaletteBase();
    virtual ~NerritPaletteBase();

    // Reads the file at path into the palette and the role table. A file that cannot be
    // opened leaves both as they are; unknown role names are skipped with one warning.
    void load(const QString& path);

    const QPalette& qpalette() const { return m_palette; }
    QPalette& qpalette() { return m_palette; }

    // The QPalette role for a name in the file, or nothing.
    static std::optional<QPalette::ColorRole> qpaletteRoleFromName(const QString& name);

protected:
    // Stores colour for the program's own role called name in group (QPalette::All for
    // every group); false when name is no such role.
    virtual bool setOwnRoleColour(const QString& name, QPalette::ColorGroup group, const QColor& colour) = 0;

private:
    QPalette m_palette;
};

// The palette with a table of the program's own colour roles. Role is a Q_ENUM'd scoped
// enum with values 0..n-1; a program without roles of its own uses int, whose lookup
// never finds a role.
template <typename Role> class NerritPalette : public NerritPaletteBase
{
public:
    static constexpr int groupCount = 3; // Active, Disabled, Inactive

    NerritPalette()
    {
        for (auto& group : m_table)
            group.resize(static_cast<size_t>(roleCount()));
    }
    ~NerritPalette() override = default;

    static int roleCount()
    {
        if constexpr (std::is_enum_v<Role>)
            return QMetaEnum::fromType<Role>().keyCount();
        else
            return 0;
    }

    // The role whose enum key is name, or nothing.
    virtual std::optional<Role> roleFromName(const QString& name) const
    {
        if constexpr (std::is_enum_v<Role>) {
            bool ok = false;
            const int value = QMetaEnum::fromType<Role>().keyToValue(name.toLatin1().constData(), &ok);
            if (ok && value >= 0 && value < roleCount())
                return static_cast<Role>(value);
        } else {
            Q_UNUSED(name)
        }
        return std::nullopt;
    }

    // group is Active, Disabled, Inactive or All.
    virtual void setColour(QPalette::ColorGroup group, Role role, const QColor& colour)
    {
        const int index = static_cast<int>(role);
        if (index < 0 || index >= roleCount())
            return;
        if (group == QPalette::All) {
            for (auto& table : m_table)
                table[static_cast<size_t>(index)] = colour;
        } else if (group >= 0 && group < groupCount) {
            m_table[static_cast<size_t>(group)][static_cast<size_t>(index)] = colour;
        }
    }

    // The colour of role in the QPalette's current group; invalid until a file set it.
    QColor colour(Role role) const { return colour(qpalette().currentColorGroup(), role); }

    QColor colour(QPalette::ColorGroup group, Role role) const
    {
        const int index = static_cast<int>(role);
        if (index < 0 || index >= roleCount())
            return {};
        if (group < 0 || group >= groupCount)
            group = QPalette::Active;
        return m_table[static_cast<size_t>(group)][static_cast<size_t>(index)];
    }

protected:
    bool setOwnRoleColour(const QString& name, QPalette::ColorGroup group, const QColor& colour) override
    {
        const std::optional<Role> role = roleFromName(name);
        if (!role)
            return false;
        setColour(group, *role, colour);
        return true;
    }

private:
    std::array<std::vector<QColor>, groupCount> m_table;
};
