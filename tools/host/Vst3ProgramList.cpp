// JUCE's instance interface gives the program names but not the name of the list that holds
// them; for a VST3 plug-in that name lives in its unit information, which only the SDK reaches.

#include "PluginLoading.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace velmor::host
{

namespace
{
    juce::String fromVst3String (const Steinberg::Vst::String128& text)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    struct ProgramListNameReader final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            auto* component = client.getIComponentPtr();

            if (component == nullptr)
                return;

            Steinberg::Vst::IUnitInfo* units = nullptr;

            if (component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk
                || units == nullptr)
                return;

            Steinberg::Vst::ProgramListInfo info {};

            if (units->getProgramListCount() > 0 && units->getProgramListInfo (0, info) == Steinberg::kResultOk)
                name = fromVst3String (info.name);

            units->release();
        }

        juce::String name;
    };
} // namespace

juce::String getProgramListName (juce::AudioPluginInstance& instance)
{
    ProgramListNameReader reader;
    instance.getExtensions (reader);
    return reader.name;
}

} // namespace velmor::host
