/*
 * Checks that each of the three sound roles maps both ways to its sound, its place in allRoles,
 * its name and title, and the colour word used when saving, and that only exact saved words read
 * back as sounds.
 */
#include "model/SoundRole.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The roles are named once, here; saved states and presets keep the words they always used.

using tandrel::SoundRole;
using tandrel::SubdivisionSound;

TEST (SoundRole, eachRoleHasItsSoundItsIndexAndItsNames)
{
    struct Case { SoundRole role; SubdivisionSound sound; int index; std::string name; std::string title; std::string savedWord; };
    // Each row is checked in both directions, sound to role index and saved word to sound, so the
    // mappings must be inverses.
    const Case cases[] {
        { SoundRole::accent, SubdivisionSound::accent, 0, "accent", "Accent", "orange" },
        { SoundRole::normal, SubdivisionSound::normal, 1, "normal", "Normal", "green" },
        { SoundRole::ghost,  SubdivisionSound::ghost,  2, "ghost",  "Ghost",  "blue" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (tandrel::soundForRole (c.role), c.sound);
        EXPECT_EQ (tandrel::roleIndexForSound (c.sound), c.index);
        EXPECT_EQ (tandrel::allRoles[(size_t) c.index], c.role);
        EXPECT_EQ (tandrel::getRoleName (c.role), c.name);
        EXPECT_EQ (tandrel::getRoleTitle (c.role), c.title);
        EXPECT_EQ (tandrel::toDisplayString (c.sound), c.savedWord);
        EXPECT_EQ (tandrel::soundFromSavedWord (c.savedWord), c.sound);
    }

    // Off and out-of-range sounds have no role and give index -1.
    EXPECT_EQ (tandrel::roleIndexForSound (SubdivisionSound::off), -1);
    EXPECT_EQ (tandrel::roleIndexForSound (static_cast<SubdivisionSound> (7)), -1);
}

TEST (SoundRole, onlyTheSavedWordsReadBackAsSounds)
{
    struct Case { std::string word; std::optional<SubdivisionSound> sound; };
    // Off is a saved word even though it has no role, while "unknown", the empty string and other
    // casings read as no sound.
    const Case cases[] {
        { "off", SubdivisionSound::off },
        { "orange", SubdivisionSound::accent },
        { "Orange", std::nullopt },       // saved words are written in lower case and read exactly
        { "accent", std::nullopt },       // a role's name is not a saved word
        { "", std::nullopt },
        { "unknown", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tandrel::soundFromSavedWord (c.word), c.sound) << '"' << c.word << '"';
}
