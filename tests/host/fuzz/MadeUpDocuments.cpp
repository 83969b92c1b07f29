/*
 * Builds one state that the plug-in reads in full, gives it one to four random kinds of damage,
 * and renders it to text. The rendered text is sometimes damaged as well. It is then framed as a
 * block whose length field may be wrong or whose zero byte may be missing. Usually a trailer
 * follows. The kind label reported for the case is the last damage applied. The foreign flag
 * passed to makeCase follows rootIsForeign, but is cleared whenever later damage could have
 * changed which element ends up as the root.
 */
#include "MadeUpDocuments.h"

#include "StateDocument.h"
#include "StateFormat.h"
#include "StrangeValues.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace velmor::host::test
{
namespace
{

    // Returns the root's attribute list when there are no children, or in 20% of calls. Otherwise
    // it returns the attributes of a child chosen at random. The pointer refers into the document
    // and holds only until its children vector changes.
    std::vector<XmlAttribute>* pickAttributes (StateDocument& document, FuzzRandom& random)
    {
        if (document.children.empty() || random.percent (20))
            return &document.rootAttributes;

        return &document.children[random.below (document.children.size())].attributes;
    }

    // Applies one of 20 equally likely kinds of damage: cases 0 to 18, plus the default for 19.
    // The label is returned even when the damage could not be applied, for example when there are
    // no children.
    const char* mutateDocument (StateDocument& document, FuzzRandom& random)
    {
        auto& children = document.children;
        // Yields null when there are no children, so every kind that needs a child does nothing to
        // an empty document.
        const auto anyChild = [&]() -> XmlChild* { return children.empty() ? nullptr : &children[random.below (children.size())]; };

        switch (random.below (20))
        {
            case 0:
                if (auto* child = anyChild())
                    setAttribute (child->attributes, "value", escapeForAttribute (random.pick (weirdValues)));

                return "a strange value";

            case 1:
                for (auto& child : children)
                    setAttribute (child.attributes, "value", escapeForAttribute (random.pick (weirdValues)));

                return "strange values everywhere";

            case 2:
                if (auto* child = anyChild())
                    setAttribute (child->attributes, "value", random.pick (rawValues));

                return "entities and raw bytes in a value";

            case 3:
                if (auto* child = anyChild())
                    removeAttribute (child->attributes, random.percent (70) ? "value" : "id");

                return "a missing attribute";

            case 4:
                // The count can come close to the number of children, so the emptiness check ends
                // the loop once every child is gone.
                for (auto count = random.between (1, children.size() + 1); count > 0 && ! children.empty(); --count)
                    children.erase (children.begin() + static_cast<std::ptrdiff_t> (random.below (children.size())));

                return "missing parameters";

            case 5:
                if (auto* child = anyChild())
                {
                    // The child is copied before the insert, because inserting may reallocate
                    // children and leave the child pointer dangling.
                    auto copy = *child;
                    setAttribute (copy.attributes, "value", escapeForAttribute (random.pick (weirdValues)));
                    children.insert (children.begin() + static_cast<std::ptrdiff_t> (random.below (children.size() + 1)), copy);
                }

                return "a duplicated parameter";

            case 6:
                // Fisher–Yates shuffle. With three children, the element at index 2 is swapped
                // with one below index 3, then the element at index 1 is swapped with one below
                // index 2.
                for (size_t i = children.size(); i > 1; --i)
                    std::swap (children[i - 1], children[random.below (i)]);

                return "parameters out of order";

            case 7:
                // Nine times in ten this adds 1 to 4 unknown children, otherwise 500 to 5000.
                // Their values come from weirdValues without escaping, unlike in case 0.
                for (auto count = random.percent (90) ? random.between (1, 4) : random.between (500, 5000); count > 0; --count)
                    children.insert (children.begin() + static_cast<std::ptrdiff_t> (random.below (children.size() + 1)),
                                     XmlChild { "PARAM", { { "id", randomIdentifier (random) }, { "value", random.pick (weirdValues) } }, {} });

                return "unknown parameters";

            case 8:
            {
                static const char* const tags[] { "param", "Param", "PARAMS", "VALUE", "PARAMETERS", "x:PARAM", "PARAM-1", "_" };

                if (auto* child = anyChild())
                    child->tag = random.pick (tags);

                return "a parameter under another tag";
            }

            case 9:
                if (children.size() >= 2)
                {
                    // The last child is rendered to text and removed, then appended to the inner
                    // text of another child. At least two children are needed so that one remains
                    // to hold it. In one case in five, deep nesting goes in instead.
                    const auto inner = renderChild (children.back());
                    children.pop_back();
                    children[random.below (children.size())].inner += random.percent (80) ? inner : deepNesting (random, "PARAM");
                }

                return "parameters inside a parameter";

            case 10:
            {
                static const char* const names[] { "base64:value", "value", "id", "factoryPreset", "xmlns", "xmlns:x", "x:value",
                                                   "a", "VALUE", "Id" };
                auto* attributes = pickAttributes (document, random);

                // Appended, not set: an attribute may now appear twice.
                attributes->push_back ({ random.pick (names), random.percent (50) ? escapeForAttribute (random.pick (weirdValues))
                                                                                  : "AAAA.BB/cc" });
                return "an extra attribute";
            }

            case 11:
                // One time in five the attribute is dropped; otherwise it is set, or replaced,
                // with an escaped value from presetValues.
                if (random.percent (20))
                    removeAttribute (document.rootAttributes, "factoryPreset");
                else
                    setAttribute (document.rootAttributes, "factoryPreset", escapeForAttribute (random.pick (presetValues)));

                return "a strange factory preset";

            case 12:
            {
                static const char* const roots[] { "parameters", "Parameters", "PARAMETER", "PARAM", "PARAMETERSX", "x:PARAMETERS",
                                                   "VST3PluginState", "_" };
                document.rootTag = random.pick (roots);
                // Any tag that matches PARAMETERS while ignoring case still counts as the
                // plug-in's own root. For example, "Parameters" is not foreign, but "PARAMETERSX"
                // and "x:PARAMETERS" are.
                document.rootIsForeign = ! juce::String (document.rootTag).equalsIgnoreCase ("PARAMETERS");
                return "another root";
            }

            case 13:
                // Inserted markup accumulates across mutations, but insertedBefore is overwritten
                // each time. All of it therefore renders at the position drawn last, anywhere from
                // before the first child to after the last.
                document.inserted += deepNesting (random, random.percent (50) ? "PARAM" : "n");
                document.insertedBefore = random.below (children.size() + 1);
                return "deep nesting inside the root";

            case 14:
            {
                // Earlier wrapping is cleared first, so the depth is that of this mutation alone,
                // from 1 to 3000. The outermost element becomes w, which the plug-in does not
                // restore.
                const auto depth = random.between (1, 3000);
                document.outerOpen.clear();
                document.outerClose.clear();

                for (size_t i = 0; i < depth; ++i)
                {
                    document.outerOpen += "<w>";
                    document.outerClose += "</w>";
                }

                document.rootIsForeign = true;
                return "the root wrapped in other elements";
            }

            case 15:
                if (auto* child = anyChild())
                    setAttribute (child->attributes, random.percent (80) ? "value" : "id", makeHugeValue (random));

                return "a huge attribute";

            case 16:
            {
                static const char* const markup[] { "<!-- a comment -->", "<![CDATA[<PARAM id=\"mix\" value=\"1\"/>]]>", "<?pi data?>",
                                                    "loose text", "&amp;", "&#x41;", "<!DOCTYPE x>", "\xef\xbb\xbf", "\xff\xfe",
                                                    "\xc0\x80", "<!--", "]]>", "<PARAM", "</PARAM>", "</PARAMETERS>", "<a b=c/>" };
                // Several of these fragments leave comments, sections or elements unbalanced. That
                // can change which element ends up as the root, whatever rootIsForeign says.
                document.inserted += random.pick (markup);
                document.insertedBefore = random.below (children.size() + 1);
                return "markup among the parameters";
            }

            case 17:
            {
                static const char* const prologs[] { "", "\xef\xbb\xbf<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>",
                                                     "<!DOCTYPE PARAMETERS [<!ENTITY v \"0.5\">]>",
                                                     "<!DOCTYPE PARAMETERS SYSTEM \"file:///etc/passwd\">", "<!-- note -->",
                                                     "   \n\t", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>", "<?xml", "\xfe\xff" };
                document.prolog = random.pick (prologs);
                return "another prolog";
            }

            case 18:
            {
                static const char* const endings[] { "<PARAMETERS factoryPreset=\"3\"/>", "junk", "<", "</PARAMETERS>", "<!-- -->" };
                document.epilogue = random.pick (endings);
                return "something after the root";
            }

            // Case 19: every child is removed, and half the time the root's attributes are removed
            // too, factoryPreset among them.
            default:
                children.clear();

                if (random.percent (50))
                    document.rootAttributes.clear();

                return "an empty root";
        }
    }

} // namespace

FuzzCase makeDocumentCase (FuzzRandom& random)
{
    auto document = makeValidDocumentModel (random);
    const char* kind = "";

    // Each mutation overwrites kind, so the label names only the last one.
    for (auto count = random.between (1, 4); count > 0; --count)
        kind = mutateDocument (document, random);

    auto text = document.render();
    auto foreign = document.rootIsForeign;

    // Damage to the markup itself, after it was put together.
    if (random.percent (15) && ! text.empty())
    {
        kind = "broken markup";
        foreign = false; // the damage may just as well have mended the root

        // Three equally likely kinds of damage: truncating the text at a random position, deleting
        // one byte, or inserting a '<' or '"'. Positions are drawn with below (text.size()), which
        // is why the text must not be empty.
        switch (random.below (3))
        {
            case 0:
                text.resize (random.below (text.size()));
                break;
            case 1:
                text.erase (random.below (text.size()), 1);
                break;
            default:
                text.insert (random.below (text.size()), 1, random.percent (50) ? '<' : '"');
                break;
        }
    }

    Bytes blob;

    // One time in ten each, the length field overshoots the text, falls short of it, or the zero
    // byte is removed. In the other seven cases the framing is correct.
    switch (random.below (10))
    {
        case 0:
            // A 300-byte text, for example, gets a length field from 301 to 364.
            blob = makeBlock (text, static_cast<std::uint32_t> (text.size()) + static_cast<std::uint32_t> (random.between (1, 64)));
            kind = "a length field past the text";
            break;

        case 1:
            blob = makeBlock (text, static_cast<std::uint32_t> (random.below (text.size())));
            kind = "a length field short of the text";
            foreign = false; // a shortened text may close on another element
            break;

        case 2:
            blob = makeBlock (text);
            // Removes the zero byte that makeBlock appends after the text.
            blob.pop_back();
            break;

        default:
            blob = makeBlock (text);
            break;
    }

    // In 15% of cases the trailer is left off.
    if (random.percent (85))
        append (blob, makeTrailer());

    return makeCase (std::move (blob), kind, foreign);
}

} // namespace velmor::host::test
