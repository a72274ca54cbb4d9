#pragma once

#include <QString>

// Codes of the tree masters: a node's code is its parent's code followed by a segment
// of exactly two characters, so level n has a code of 2n characters, at most 5 levels.
namespace masterdata::tree {

constexpr int SegmentLength = 2;
constexpr int MaxLevels = 5;
constexpr int MaxCodeLength = SegmentLength * MaxLevels;
constexpr int NoParent = -1;

// The parent's code: all but the last segment ('' for a top-level code).
QString prefixOf(const QString &code);
// The last segment (the whole code when it has one segment or less).
QString segmentOf(const QString &code);
// 1 for "01", 2 for "0102", ...
int levelOf(const QString &code);
// Whether a node with this code may get children (it is above the lowest level).
bool mayHaveChildren(const QString &code);
// Whether a typed segment, trimmed, has the required length. Any two characters do.
bool isValidSegment(const QString &segment);

// How the node editor opens (the modes the list passes in OpenMode).
enum class EditMode { AddSibling = 1, AddChild = 2, EditNode = 3 };

// A node of a tree master.
struct Node
{
    int id = 0;
    int parent = NoParent;
    QString code;
    QString name;
    QString note;
};

// What the node editor starts from.
struct EditStart
{
    int parent = NoParent;   // PARENT of a new node
    QString prefix;          // the parent's code, shown read-only
    QString segment;         // the starting segment ('' for a new node)
};

// Sibling: beside `current` (a top-level node when there is none); child: under
// `current`; edit: `current` itself, split into prefix and segment.
EditStart startEdit(EditMode mode, const Node *current);

} // namespace masterdata::tree
