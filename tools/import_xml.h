// import_xml: the XML files of the front-ends, read by pugixml, with its failures told by line.
#pragma once

#include <string>

#include <pugixml.hpp>

// Parses bytes (the whole file at path) into *document. False with "FILE:LINE: reason" in
// *error when they are no well-formed XML.
bool import_xml_load(const std::string &path, const std::string &bytes,
                     pugi::xml_document *document, std::string *error);

// The line of the file a node starts on, from 1; 0 when pugixml cannot tell.
int import_xml_line(const std::string &bytes, const pugi::xml_node &node);

// The text of the child element name of node, in any case of its name; empty when none.
std::string import_xml_child_text(const pugi::xml_node &node, const char *name);
