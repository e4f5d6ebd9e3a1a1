/*
 * Links object pointers in both directions, using nodes carved from larger blocks. A removed node
 * goes to a free list and is reused by a later append, so memory returns to the heap only in the
 * destructor. Removal of any kind ends in RemoveAt, which keeps the head, tail and count in step.
 */
#include "framework/object_list.h"

#include <new>

// A size of zero or less becomes 10, because NewNode relies on each block yielding at least one
// node.
CObList::CObList(int nBlockSize) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}

CObList::~CObList() {
    RemoveAll();
    while (m_pBlocks) {
        // The link lies inside the block, so it is read before the block is freed.
        CBlock* next = m_pBlocks->pNext;
        ::operator delete(m_pBlocks);
        m_pBlocks = next;
    }
}

CObList::CNode* CObList::NewNode() {
    if (!m_pNodeFree) {
        // One allocation for a whole block; its nodes go on the free list.
        void* mem =
            ::operator new(sizeof(CBlock) + sizeof(CNode) * static_cast<std::size_t>(m_nBlockSize));
        CBlock* block = static_cast<CBlock*>(mem);
        block->pNext = m_pBlocks;
        m_pBlocks = block;
        // The nodes start directly behind the block header, in the same allocation.
        CNode* nodes = reinterpret_cast<CNode*>(block + 1);
        // Pushing from the last node down makes the list hand them out in address order: a block
        // of three gives 0, 1, 2.
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            nodes[i].pNext = m_pNodeFree;
            m_pNodeFree = &nodes[i];
        }
    }
    CNode* node = m_pNodeFree;
    // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): a block holds at least one node
    m_pNodeFree = node->pNext;
    return node;
}

void CObList::FreeNode(CNode* node) {
    node->pNext = m_pNodeFree;
    m_pNodeFree = node;
}

void CObList::AddTail(CObject* obj) {
    CNode* node = NewNode();
    node->data = obj;
    node->pNext = nullptr;
    node->pPrev = m_pNodeTail;
    if (m_pNodeTail)
        m_pNodeTail->pNext = node;
    else
        m_pNodeHead = node;
    m_pNodeTail = node;
    ++m_nCount;
}

CObject* CObList::GetHead() const { return m_pNodeHead ? m_pNodeHead->data : nullptr; }
CObject* CObList::GetTail() const { return m_pNodeTail ? m_pNodeTail->data : nullptr; }

CObject* CObList::RemoveHead() {
    CNode* node = m_pNodeHead;
    if (!node) return nullptr;
    // Taken first, since after RemoveAt the node belongs to the free list.
    CObject* obj = node->data;
    RemoveAt(Position(node));
    return obj;
}

POSITION CObList::GetHeadPosition() const { return Position(m_pNodeHead); }

CObject* CObList::GetNext(POSITION& pos) const {
    CNode* node = Node(pos);
    // Moving on before returning lets a caller who kept the old position remove that node and
    // continue the walk. A null position must not be passed in.
    pos = Position(node->pNext);
    return node->data;
}

void CObList::RemoveAt(POSITION pos) {
    CNode* node = Node(pos);
    if (node->pPrev)
        node->pPrev->pNext = node->pNext;
    else
        m_pNodeHead = node->pNext;
    if (node->pNext)
        node->pNext->pPrev = node->pPrev;
    else
        m_pNodeTail = node->pPrev;
    FreeNode(node);
    --m_nCount;
}

void CObList::RemoveAll() {
    while (m_pNodeHead) RemoveHead();
}
