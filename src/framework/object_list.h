// A doubly linked list of object pointers whose nodes are allocated in
// blocks, as the class library's list does. No locking of its own.
#pragma once

#include <cstddef>

class CObject;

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
    CObject* RemoveHead();     // null when empty
    void RemoveAll();          // unlinks every node; objects untouched

private:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };
    struct CBlock {
        CBlock* pNext;
    };

    CNode* NewNode();
    void FreeNode(CNode* node);

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    CNode* m_pNodeFree = nullptr;
    CBlock* m_pBlocks = nullptr;
    int m_nCount = 0;
    int m_nBlockSize;
};
