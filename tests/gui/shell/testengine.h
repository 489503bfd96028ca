/*
 * Installs a ScriptedPrompts object in the engine in place of its dialogs and keeps a pointer to
 * it, so tests can set answers and read back what was asked.
 */
#pragma once

#include "quorvelappengine.h"
#include "quorvelgui.h"
#include "scriptedprompts.h"

#include <memory>

// The engine with scripted answers in place of its dialogs.
class TestEngine : public QuorvelAppEngine
{
public:
    explicit TestEngine(VersionedSettings& settings) : QuorvelAppEngine(settings)
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        // The lambda reads the window's visibility each time it is called, not at construction,
        // when the window may not exist yet.
        prompts->windowShown = [this] { return gui()->isVisible(); };
        // Taken before std::move hands ownership to setPrompts.
        m_script = prompts.get();
        setPrompts(std::move(prompts));
    }

    ScriptedPrompts& script() const { return *m_script; }

private:
    ScriptedPrompts* m_script;
};
