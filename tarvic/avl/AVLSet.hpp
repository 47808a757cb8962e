/*
 * AVLSet: an ordered set of unique keys in a height-balanced binary search tree whose nodes also
 * count the size of their subtree, so that the key of a given rank is found in logarithmic time.
 *
 * Nodes live in one array and refer to each other by index (the largest index value is the null
 * index); the array doubles when full, and freed slots are reused (last freed, first reused)
 * before it grows, so a set of bounded size stops allocating once it has reached its largest
 * size. The order must be a strict weak order; two keys neither of which orders before the other
 * are equal.
 *
 * insert(key): true when inserted, false when an equal key is present (the set is unchanged).
 * erase(it): removes the key at it; false for the end iterator. Iterators to other keys stay
 * valid (erasing moves nodes in the tree, never keys between nodes).
 * lower_bound(key): the first key not ordering before key, or end(). operator[](i) / index(i):
 * the key of rank i (0-based), or end() when i >= size(). begin()/rbegin(): least/greatest key.
 * insert, erase, lower_bound and index are logarithmic. Storage growth is memory-accounted and
 * may throw (TarvicException); a broken link is reported as std::runtime_error.
 */
#ifndef TARVIC_AVL_AVLSET_HPP
#define TARVIC_AVL_AVLSET_HPP

#include <tarvic/autoarray/AutoArray.hpp>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tarvic
{
	namespace avl
	{
		template<typename _key_type, typename _order_type = std::less<_key_type>, typename _index_type = uint64_t>
		struct AVLSet
		{
			typedef _key_type key_type;
			typedef _order_type order_type;
			typedef _index_type index_type;
			typedef AVLSet<key_type, order_type, index_type> this_type;

			static constexpr index_type nullIndex = std::numeric_limits<index_type>::max();

			struct AVLSetNode
			{
				uint8_t h;
				index_type l;
				index_type r;
				index_type p;
				key_type key;
				index_type n;
			};

			struct ConstIterator
			{
				this_type const * owner;
				index_type i;

				ConstIterator() : owner(nullptr), i(nullIndex) {}
				ConstIterator(this_type const * rowner, index_type const ri) : owner(rowner), i(ri) {}

				key_type const & operator*() const { return owner->nodes[i].key; }
				key_type const * operator->() const { return i == nullIndex ? nullptr : &owner->nodes[i].key; }

				ConstIterator & operator++()
				{
					if (i != nullIndex)
						i = owner->successor(i);
					return *this;
				}

				ConstIterator operator++(int)
				{
					ConstIterator const c = *this;
					++(*this);
					return c;
				}

				bool operator==(ConstIterator const & o) const { return owner == o.owner && i == o.i; }
				bool operator!=(ConstIterator const & o) const { return !(*this == o); }
			};

			struct ConstReverseIterator
			{
				this_type const * owner;
				index_type i;

				ConstReverseIterator(this_type const * rowner, index_type const ri) : owner(rowner), i(ri) {}

				key_type const & operator*() const { return owner->nodes[i].key; }
				key_type const * operator->() const { return i == nullIndex ? nullptr : &owner->nodes[i].key; }
				bool operator==(ConstReverseIterator const & o) const { return owner == o.owner && i == o.i; }
				bool operator!=(ConstReverseIterator const & o) const { return !(*this == o); }
			};

			order_type order;
			// node storage: its size is the capacity; count slots were ever handed out
			tarvic::autoarray::AutoArray<AVLSetNode> nodes;
			index_type count;
			tarvic::autoarray::AutoArray<index_type> freelist;
			index_type freecount;
			index_type root;

			AVLSet() : order(), nodes(), count(0), freelist(), freecount(0), root(nullIndex) {}
			AVLSet(AVLSet const &) = delete;
			AVLSet & operator=(AVLSet const &) = delete;

			index_type capacity() const { return static_cast<index_type>(nodes.size()); }
			uint64_t size() const { return getN(root); }
			bool empty() const { return root == nullIndex; }

			// from node i down its left (right true: right) children as far as they go; null stays null
			index_type descend(index_type i, bool const right) const
			{
				if (i != nullIndex)
					for (index_type c; (c = right ? nodes[i].r : nodes[i].l) != nullIndex;)
						i = c;
				return i;
			}

			ConstIterator begin() const { return ConstIterator(this, descend(root, false)); }
			ConstIterator end() const { return ConstIterator(this, nullIndex); }

			ConstReverseIterator rbegin() const { return ConstReverseIterator(this, descend(root, true)); }
			ConstReverseIterator rend() const { return ConstReverseIterator(this, nullIndex); }

			/* node utilities */
			uint8_t getHeight(index_type const i) const { return i == nullIndex ? 0 : nodes[i].h; }
			index_type getN(index_type const i) const { return i == nullIndex ? 0 : nodes[i].n; }
			int getBalance(index_type const i) const
			{
				if (i == nullIndex)
					return 0;
				return static_cast<int>(getHeight(nodes[i].r)) - static_cast<int>(getHeight(nodes[i].l));
			}
			void setParentIf(index_type const i, index_type const p)
			{
				if (i != nullIndex)
					nodes[i].p = p;
			}
			bool isLeftChild(index_type const p, index_type const c) const
			{
				if (p == nullIndex)
					return false;
				if (nodes[p].l == c)
					return true;
				if (nodes[p].r == c)
					return false;
				throw std::runtime_error("AVLSet::isLeftChild: internal inconsistency");
			}
			bool isRightChild(index_type const p, index_type const c) const
			{
				if (p == nullIndex)
					return false;
				if (nodes[p].r == c)
					return true;
				if (nodes[p].l == c)
					return false;
				throw std::runtime_error("AVLSet::isRightChild: internal inconsistency");
			}
			void replaceInParent(index_type const p, index_type const oldc, index_type const newc)
			{
				if (p == nullIndex)
					return;
				if (isLeftChild(p, oldc))
					nodes[p].l = newc;
				else
					nodes[p].r = newc;
			}
			void recompute(index_type const i)
			{
				AVLSetNode & N = nodes[i];
				N.h = static_cast<uint8_t>(std::max(getHeight(N.l), getHeight(N.r)) + 1);
				N.n = getN(N.l) + getN(N.r) + 1;
			}

			index_type allocateNode(uint8_t const h, index_type const l, index_type const r, index_type const p, key_type const & key, index_type const n)
			{
				index_type i;
				if (freecount)
					i = freelist[--freecount];
				else
				{
					if (count == capacity())
						nodes.resize(std::max<uint64_t>(1, 2 * static_cast<uint64_t>(capacity())));
					i = count++;
				}
				AVLSetNode & N = nodes[i];
				N.h = h;
				N.l = l;
				N.r = r;
				N.p = p;
				N.key = key;
				N.n = n;
				return i;
			}

			void freeNode(index_type const i)
			{
				if (freecount == freelist.size())
					freelist.resize(std::max<uint64_t>(1, 2 * freelist.size()));
				freelist[freecount++] = i;
			}

			/* rotations: each returns the node now at the rotated subtree's top */
			// the left (right false) or right (right true) child link of node i
			index_type & child(index_type const i, bool const right) { return right ? nodes[i].r : nodes[i].l; }

			// single rotation: y's child on side s (x) takes y's place; y becomes x's child on the
			// other side and takes over x's child on that side (rotateRight is s = left)
			index_type rotateSingle(index_type const y, bool const s)
			{
				index_type const x = child(y, s);
				index_type const yp = nodes[y].p;
				child(y, s) = child(x, !s);
				setParentIf(child(y, s), y);
				child(x, !s) = y;
				nodes[y].p = x;
				nodes[x].p = yp;
				replaceInParent(yp, y, x);
				recompute(y);
				recompute(x);
				return x;
			}

			// double rotation: with y the child of x on side s and z the child of y on the other
			// side, z takes x's place with y and x as its children (rotateLeftRight is s = left)
			index_type rotateDouble(index_type const x, bool const s)
			{
				index_type const y = child(x, s);
				index_type const z = child(y, !s);
				index_type const xp = nodes[x].p;
				child(y, !s) = child(z, s);
				setParentIf(child(y, !s), y);
				child(x, s) = child(z, !s);
				setParentIf(child(x, s), x);
				child(z, s) = y;
				nodes[y].p = z;
				child(z, !s) = x;
				nodes[x].p = z;
				nodes[z].p = xp;
				replaceInParent(xp, x, z);
				recompute(y);
				recompute(x);
				recompute(z);
				return z;
			}

			index_type rotateRight(index_type const y) { return rotateSingle(y, false); }
			index_type rotateLeft(index_type const y) { return rotateSingle(y, true); }
			index_type rotateLeftRight(index_type const x) { return rotateDouble(x, false); }
			index_type rotateRightLeft(index_type const x) { return rotateDouble(x, true); }

			bool insert(key_type const & key)
			{
				if (root == nullIndex)
				{
					root = allocateNode(1, nullIndex, nullIndex, nullIndex, key, 1);
					return true;
				}

				index_type c = root;
				for (;;)
				{
					if (order(key, nodes[c].key))
					{
						if (nodes[c].l == nullIndex)
						{
							index_type const leaf = allocateNode(1, nullIndex, nullIndex, c, key, 1);
							nodes[c].l = leaf;
							break;
						}
						c = nodes[c].l;
					}
					else if (order(nodes[c].key, key))
					{
						if (nodes[c].r == nullIndex)
						{
							index_type const leaf = allocateNode(1, nullIndex, nullIndex, c, key, 1);
							nodes[c].r = leaf;
							break;
						}
						c = nodes[c].r;
					}
					else
						return false;
				}

				for (index_type u = c; u != nullIndex; u = nodes[u].p)
				{
					int const b = getBalance(u);
					if (b < -1)
						u = (getBalance(nodes[u].l) < 0) ? rotateRight(u) : rotateLeftRight(u);
					else if (b > 1)
						u = (getBalance(nodes[u].r) < 1) ? rotateRightLeft(u) : rotateLeft(u);
					recompute(u);
					assert(getBalance(u) >= -1 && getBalance(u) <= 1);
					if (nodes[u].p == nullIndex)
						root = u;
				}
				return true;
			}

			bool erase(ConstIterator const it)
			{
				index_type const x = it.i;
				if (x == nullIndex)
					return false;

				while (nodes[x].l != nullIndex || nodes[x].r != nullIndex)
				{
					// the greatest node of the left subtree, else the least of the right one
					bool const left = nodes[x].l != nullIndex;
					swapPlaces(x, descend(left ? nodes[x].l : nodes[x].r, left));
				}

				index_type const p = nodes[x].p;
				if (p == nullIndex)
				{
					freeNode(x);
					root = nullIndex;
					return true;
				}

				if (isLeftChild(p, x))
					nodes[p].l = nullIndex;
				else
					nodes[p].r = nullIndex;
				freeNode(x);

				for (index_type u = p; u != nullIndex; u = nodes[u].p)
				{
					int const b = getBalance(u);
					if (b < -1)
						u = (getBalance(nodes[u].l) > 0) ? rotateLeftRight(u) : rotateRight(u);
					else if (b > 1)
						u = (getBalance(nodes[u].r) < 0) ? rotateRightLeft(u) : rotateLeft(u);
					recompute(u);
					assert(getBalance(u) >= -1 && getBalance(u) <= 1);
					if (nodes[u].p == nullIndex)
						root = u;
				}
				return true;
			}

			ConstIterator lower_bound(key_type const & key) const
			{
				if (root == nullIndex)
					return end();
				index_type c = root;
				index_type last = nullIndex;
				while (c != nullIndex)
				{
					last = c;
					if (order(key, nodes[c].key))
						c = nodes[c].l;
					else if (order(nodes[c].key, key))
						c = nodes[c].r;
					else
						return ConstIterator(this, c);
				}
				if (order(nodes[last].key, key))
					return ConstIterator(this, successor(last));
				return ConstIterator(this, last);
			}

			ConstIterator index(uint64_t i) const
			{
				if (root == nullIndex || i >= getN(root))
					return end();
				index_type c = root;
				for (;;)
				{
					uint64_t const m = getN(nodes[c].l);
					if (i < m)
						c = nodes[c].l;
					else if (i == m)
						return ConstIterator(this, c);
					else
					{
						i -= m + 1;
						c = nodes[c].r;
					}
				}
			}

			ConstIterator operator[](uint64_t const i) const { return index(i); }

			index_type successor(index_type i) const
			{
				if (nodes[i].r != nullIndex)
					return descend(nodes[i].r, false);
				index_type p = nodes[i].p;
				while (p != nullIndex && nodes[p].r == i)
				{
					i = p;
					p = nodes[p].p;
				}
				return p;
			}

			private:
			// x and s exchange their places in the tree (links, heights and sizes), keeping their keys
			void swapPlaces(index_type const x, index_type const s)
			{
				index_type const xp = nodes[x].p;
				index_type const sp = nodes[s].p;
				if (xp == nullIndex)
					root = s;
				else if (xp != s)
					replaceInParent(xp, x, s);
				if (sp != nullIndex && sp != x)
					replaceInParent(sp, s, x);

				AVLSetNode & X = nodes[x];
				AVLSetNode & S = nodes[s];
				std::swap(X.l, S.l);
				std::swap(X.r, S.r);
				std::swap(X.p, S.p);
				std::swap(X.n, S.n);
				std::swap(X.h, S.h);
				// when one was the other's parent, the exchanged links point at the node itself
				for (index_type const v : {x, s})
				{
					index_type const o = (v == x) ? s : x;
					AVLSetNode & V = nodes[v];
					if (V.l == v) V.l = o;
					if (V.r == v) V.r = o;
					if (V.p == v) V.p = o;
				}
				for (index_type const v : {x, s})
				{
					setParentIf(nodes[v].l, v);
					setParentIf(nodes[v].r, v);
				}
			}
		};
	}
}
#endif
