#pragma once

// Documents with the plug-in's framing and made-up content: the XML a hand editor, another
// program or a damaged file could produce, held as parts so that each can be damaged on its
// own before the whole is written out.

#include "FuzzRandom.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmor::host::test
{

struct XmlAttribute
{
    std::string name, value;
};

struct XmlChild
{
    std::string tag = "PARAM";
    std::vector<XmlAttribute> attributes;
    std::string inner;
};

struct StateDocument
{
    std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string rootTag = "PARAMETERS";
    std::vector<XmlAttribute> rootAttributes;
    std::vector<XmlChild> children;
    std::string inserted; // raw markup placed among the children
    size_t insertedBefore = 0;
    std::string outerOpen, outerClose, epilogue;
    bool rootIsForeign = false; // the outermost element is not one the plug-in restores

    std::string render() const;
};

std::string escapeForAttribute (const std::string& text);
std::string renderChild (const XmlChild& child);

void setAttribute (std::vector<XmlAttribute>& attributes, const std::string& name, const std::string& value);
void removeAttribute (std::vector<XmlAttribute>& attributes, const std::string& name);

/** A document the plug-in reads in full: a factory preset and every parameter, in range. */
StateDocument makeValidDocumentModel (FuzzRandom& random);

} // namespace velmor::host::test
