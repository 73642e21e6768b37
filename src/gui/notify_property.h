#pragma once

// The one place that knows how a notifying property is spelled in Qt: a Q_PROPERTY with
// a getter of the same name and a <Name>Changed signal. View models use these macros
// instead of writing each getter and signal by hand, and SetAndNotify for their setters.

#include <QObject>

#include <utility>

namespace facetry {

// Stores `value` in `field` and raises `changed` on `owner` when the value differs.
// Returns whether anything changed; assigning the current value does nothing.
template <typename Owner, typename T, typename U>
bool SetAndNotify(Owner* owner, T& field, U&& value, void (Owner::*changed)())
{
    if (field == value) {
        return false;
    }
    field = std::forward<U>(value);
    (owner->*changed)();
    return true;
}

}  // namespace facetry

// A notifying property whose getter is written in the .cpp (computed on every read).
// Leaves the class in a public section.
#define FACETRY_PROPERTY(Type, Name)                     \
    Q_PROPERTY(Type Name READ Name NOTIFY Name##Changed) \
public:                                                  \
    Type Name() const;                                   \
    Q_SIGNAL void Name##Changed();

// A notifying property backed by the member m_<Name>, with an inline getter.
// Leaves the class in a public section.
#define FACETRY_STORED_PROPERTY(Type, Name)              \
    Q_PROPERTY(Type Name READ Name NOTIFY Name##Changed) \
public:                                                  \
    Type Name() const { return m_##Name; }               \
    Q_SIGNAL void Name##Changed();                       \
                                                         \
private:                                                 \
    Type m_##Name{};                                     \
                                                         \
public:

// A value fixed for the life of the object, backed by the member m_<Name>.
// Leaves the class in a public section.
#define FACETRY_CONSTANT_PROPERTY(Type, Name)   \
    Q_PROPERTY(Type Name READ Name CONSTANT)    \
public:                                         \
    Type Name() const { return m_##Name; }      \
                                                \
private:                                        \
    Type m_##Name{};                            \
                                                \
public:
