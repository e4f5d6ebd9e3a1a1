// A doubly linked list of object pointers whose nodes are allocated in
// blocks, as the class library's list does. No locking of its own.
#pragma once

#include <cstddef>

class CObject;

// A place in a list, as the class library's POSITION: opaque to callers,
// null past the end.
struct ListPosition;
using POSITION = ListPosition*;

class CObList {
public:
    explicit CObList(int nBlockSize = 10);
    ~CObList();  // frees the nodes only, never the objects they point to
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    bool IsEmpty() const { return m_nCount == 0; }
    int GetCount() const { return m_nCount; }
    void AddTail(CObject* obj);
    CObject* GetHead() const;  // null when empty
    CObject* GetTail() const;  // null when empty
    CObject* RemoveHead();     // null when empty
    void RemoveAll();          // unlinks every node; objects untouched

    // Walking from the head: GetNext returns the object at pos and moves pos
    // on (null after the tail). RemoveAt unlinks the node at pos, which must
    // be a valid place; the object stays.
    POSITION GetHeadPosition() const;
    CObject* GetNext(POSITION& pos) const;
    void RemoveAt(POSITION pos);

private:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };
    struct CBlock {
        CBlock* pNext;
    };

    static CNode* Node(POSITION pos) { return reinterpret_cast<CNode*>(pos); }
    static POSITION Position(CNode* node) { return reinterpret_cast<POSITION>(node); }
    CNode* NewNode();
    void FreeNode(CNode* node);

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    CNode* m_pNodeFree = nullptr;
    CBlock* m_pBlocks = nullptr;
    int m_nCount = 0;
    int m_nBlockSize;
};
