movb a,[<1>_l]
l: bbc [_b],l
mov a,[_a+3]
movw wa,[_i]
movl xwa,[_k]
mov a,@rw5+-3
movl xwa,Tick
movw rw4,[<8>0x650]
.align 4
dwbnz rw4,l
